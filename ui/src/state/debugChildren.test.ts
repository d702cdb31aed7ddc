import { describe, expect, it } from "vitest";
import { memoryStore } from "../services/storage";
import type { DebugEvent } from "../services/commands";
import type { DapMessage } from "./dapClient";
import { debugActions } from "./debug";
import type { DebugTransport } from "./debugSession";
import { tableBackend, testServices } from "./testSupport";
import { createInitialState, createWorkbenchStore } from "./workbench";

// Child sessions: an adapter that asks for one (`startDebugging`, or debugpy's `debugpyAttach`
// event), played from a script per stream. The parent stream is s1, children s2, s3…

interface Sent {
  stream: string;
  message: DapMessage;
}

function familyAdapter(
  child: { reverse?: Record<string, unknown>; event?: Record<string, unknown> },
  options: { childFails?: string; parentStops?: boolean } = {},
) {
  const sent: Sent[] = [];
  const starts: Record<string, unknown>[] = [];
  const streams = new Map<string, { deliver(event: DebugEvent): void; end(): void }>();
  let seq = 1000;
  const emit = (stream: string, message: Omit<DapMessage, "seq">) =>
    queueMicrotask(() => streams.get(stream)?.deliver({ message: { ...message, seq: ++seq } }));
  const respond = (stream: string, request: DapMessage, body: unknown = {}) =>
    emit(stream, {
      type: "response",
      request_seq: request.seq,
      command: request.command,
      success: true,
      body,
    });
  const transport: DebugTransport = {
    async start(args, handlers) {
      starts.push(args);
      if (starts.length > 1 && options.childFails !== undefined) {
        throw new Error(options.childFails);
      }
      const id = `s${starts.length}`;
      let over = false;
      const end = () => {
        if (over) return;
        over = true;
        streams.delete(id);
        handlers.end(null);
      };
      streams.set(id, { deliver: handlers.event, end });
      return { id, name: args.adapter, end: async () => end() };
    },
    async send(stream, message) {
      sent.push({ stream, message });
      const line = stream === "s1" ? 5 : 2;
      const path = stream === "s1" ? "/p/app.py" : "/p/child.py";
      switch (message.command) {
        case "launch":
        case "attach":
          emit(stream, { type: "event", event: "initialized" });
          return respond(stream, message);
        case "configurationDone":
          respond(stream, message);
          if (stream === "s1" && options.parentStops === true) {
            emit(stream, {
              type: "event",
              event: "stopped",
              body: { reason: "breakpoint", threadId: 9 },
            });
          }
          if (stream === "s1" && child.reverse !== undefined) {
            emit(stream, { type: "request", command: "startDebugging", arguments: child.reverse });
          }
          if (stream === "s1" && child.event !== undefined) {
            emit(stream, { type: "event", event: "debugpyAttach", body: child.event });
          }
          // Each child stops at its breakpoint.
          if (stream !== "s1") {
            emit(stream, {
              type: "event",
              event: "stopped",
              body: { reason: "breakpoint", threadId: 9 },
            });
          }
          return;
        case "setBreakpoints": {
          const args = message.arguments as { breakpoints: unknown[] };
          return respond(stream, message, {
            breakpoints: args.breakpoints.map(() => ({ verified: true })),
          });
        }
        case "threads":
          return respond(stream, message, { threads: [{ id: 9, name: `main of ${stream}` }] });
        case "stackTrace":
          return respond(stream, message, {
            stackFrames: [{ id: 90, name: "work", line, column: 1, source: { path } }],
          });
        case "scopes":
          return respond(stream, message, { scopes: [{ name: "Locals", variablesReference: 91 }] });
        case "variables":
          return respond(stream, message, {
            variables: [{ name: `in_${stream}`, value: "1", variablesReference: 0 }],
          });
        case "evaluate":
          return respond(stream, message, { result: `from ${stream}`, variablesReference: 0 });
        case "continue":
          respond(stream, message);
          // The child's program ends on its own.
          if (stream !== "s1") emit(stream, { type: "event", event: "terminated" });
          return;
        case "disconnect":
          respond(stream, message);
          return streams.get(stream)?.end();
        default:
          return respond(stream, message);
      }
    },
  };
  const commands = (stream: string) =>
    sent.filter((s) => s.stream === stream).map((s) => s.message.command ?? s.message.type);
  return { transport, sent, starts, commands, open: () => [...streams.keys()] };
}

function setup(adapter: ReturnType<typeof familyAdapter>) {
  const store = createWorkbenchStore(createInitialState(memoryStore()));
  const test = testServices(store, tableBackend({}));
  const opened: [string, number | undefined][] = [];
  const actions = debugActions(
    store,
    test.services,
    {
      openPath: (path, line) => void opened.push([path, line]),
      runTask: async () => null,
      runInTerminal: () => ({ pid: Promise.resolve(null) }),
    },
    adapter.transport,
  );
  store.setState({ root: "/p" });
  return { store, actions, opened };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
async function until(done: () => boolean) {
  for (let i = 0; i < 200 && !done(); i++) await settle();
  expect(done()).toBe(true);
}

const launch = {
  adapter: "debugpy" as const,
  name: "app",
  request: "launch" as const,
  arguments: { program: "/p/app.py" },
  preLaunchTask: null,
};

describe("child sessions", () => {
  it.each([
    [
      "startDebugging starts one with a new adapter and answers once it started",
      { reverse: { request: "launch", configuration: { name: "worker", program: "/p/child.py" } } },
      { adapter: "debugpy", folder: "/p" },
      "launch",
      "worker",
    ],
    [
      "debugpyAttach attaches to a subprocess over a connection to the adapter",
      {
        event: {
          name: "Subprocess 4242",
          request: "attach",
          subProcessId: 4242,
          connect: { host: "127.0.0.1", port: 40123 },
        },
      },
      { adapter: "debugpy", folder: "/p", connect: { host: "127.0.0.1", port: 40123 } },
      "attach",
      "Subprocess 4242",
    ],
  ])("%s", async (_title, child, start, request, name) => {
    const adapter = familyAdapter(child);
    const t = setup(adapter);
    t.actions.toggleBreakpoint("/p/child.py", 2);
    await t.actions.startLaunch(launch);
    // The child stops at its breakpoint: its line, its variables, the tree of both sessions.
    await until(() => t.store.getState().debugVariables[91] !== undefined);
    expect(adapter.starts[1]).toEqual(start);
    expect(adapter.commands("s2")).toEqual([
      "initialize",
      request,
      "setBreakpoints",
      "setExceptionBreakpoints",
      "configurationDone",
      "threads",
      "stackTrace",
      "scopes",
      "variables",
    ]);
    const init = adapter.sent.find((s) => s.message.command === "initialize");
    expect(init?.message.arguments).toMatchObject({ supportsStartDebuggingRequest: true });
    if ("reverse" in child) {
      expect(adapter.sent.find((s) => s.message.type === "response")).toMatchObject({
        stream: "s1",
        message: { command: "startDebugging", success: true },
      });
    }
    let state = t.store.getState();
    expect(state.debugSessions.map((r) => [r.name, r.parentId, r.stoppedThreadId])).toEqual([
      ["app", null, null],
      [name, "1", 9],
    ]);
    expect(state.debugSessions[1].threads).toEqual([{ id: 9, name: "main of s2" }]);
    expect(state.debugSessionId).toBe("2");
    expect(state.debugPhase).toBe("stopped");
    expect(state.debugVariables[91]).toEqual([{ name: "in_s2", value: "1", reference: 0 }]);
    expect(t.opened.at(-1)).toEqual(["/p/child.py", 2]);

    // The console, a new breakpoint and a step go where they belong.
    await t.actions.evaluate("x");
    expect(state.debugConsole).not.toBe(t.store.getState().debugConsole);
    expect(t.store.getState().debugConsole.at(-1)).toEqual({
      category: "result",
      text: "from s2\n",
    });
    t.actions.toggleBreakpoint("/p/app.py", 7);
    await until(
      () => adapter.sent.filter((s) => s.message.command === "setBreakpoints").length === 4,
    );
    expect(
      adapter.sent
        .filter((s) => s.message.command === "setBreakpoints")
        .slice(2)
        .map((s) => s.stream)
        .sort(),
    ).toEqual(["s1", "s2"]);

    // The child runs to its end on its own: it leaves the tree, the parent goes on.
    await t.actions.startOrContinue();
    await until(() => t.store.getState().debugSessions.length === 1);
    state = t.store.getState();
    expect(
      adapter.sent.filter((s) => s.message.command === "continue").map((s) => s.stream),
    ).toEqual(["s2"]);
    expect(adapter.open()).toEqual(["s1"]);
    expect(state.debugPhase).toBe("running");
    expect(state.debugFrames).toEqual([]);
    expect(state.debugSessions.map((r) => r.name)).toEqual(["app"]);

    await t.actions.stop();
    await until(() => t.store.getState().debugPhase === "idle");
    expect(adapter.open()).toEqual([]);
    expect(t.store.getState().debugSessions).toEqual([]);
  });

  it("stop ends the children, then the parent", async () => {
    const adapter = familyAdapter({
      reverse: { request: "launch", configuration: { name: "worker" } },
    });
    const t = setup(adapter);
    await t.actions.startLaunch(launch);
    await until(() => t.store.getState().debugSessions.length === 2);
    await t.actions.stop();
    await until(() => t.store.getState().debugPhase === "idle");
    expect(
      adapter.sent.filter((s) => s.message.command === "disconnect").map((s) => s.stream),
    ).toEqual(["s2", "s1"]);
    expect(adapter.open()).toEqual([]);
    expect(t.store.getState().debugSessions).toEqual([]);
  });

  it.each([
    [
      "startDebugging whose adapter cannot start is answered with why",
      { reverse: { request: "launch", configuration: { name: "worker" } } },
      { success: false, message: "Cannot start the debugger debugpy: no" },
    ],
    [
      "startDebugging without a configuration is refused",
      { reverse: { request: "launch" } },
      { success: false, message: "startDebugging needs a configuration" },
    ],
  ])("%s, and the parent goes on", async (_title, child, answer) => {
    const adapter = familyAdapter(child, { childFails: "Cannot start the debugger debugpy: no" });
    const t = setup(adapter);
    await t.actions.startLaunch(launch);
    await until(() => adapter.sent.some((s) => s.message.type === "response"));
    expect(adapter.sent.find((s) => s.message.type === "response")?.message).toMatchObject({
      command: "startDebugging",
      ...answer,
    });
    const state = t.store.getState();
    expect(state.debugSessions.map((r) => r.name)).toEqual(["app"]);
    expect(state.debugPhase).toBe("running");
    await t.actions.stop();
  });

  it("with both stopped, a thread picked in the call stack takes the steps and the console", async () => {
    const adapter = familyAdapter(
      { reverse: { request: "launch", configuration: { name: "worker" } } },
      { parentStops: true },
    );
    const t = setup(adapter);
    await t.actions.startLaunch(launch);
    await until(
      () =>
        t.store.getState().debugSessions.length === 2 &&
        t.store.getState().debugSessionId === "2" &&
        t.store.getState().debugVariables[91] !== undefined,
    );
    expect(t.store.getState().debugSessions.map((r) => r.stoppedThreadId)).toEqual([9, 9]);

    await t.actions.selectThread("1", 9);
    await until(() => t.store.getState().debugFrames[0]?.path === "/p/app.py");
    expect(t.store.getState().debugSessionId).toBe("1");
    expect(t.opened.at(-1)).toEqual(["/p/app.py", 5]);
    await t.actions.evaluate("x");
    expect(t.store.getState().debugConsole.at(-1)).toEqual({
      category: "result",
      text: "from s1\n",
    });
    await t.actions.stepOver();
    expect(adapter.sent.filter((s) => s.message.command === "next").map((s) => s.stream)).toEqual([
      "s1",
    ]);
    // The parent runs: the child, still stopped, is shown.
    await until(() => t.store.getState().debugFrames[0]?.path === "/p/child.py");
    expect(t.store.getState().debugSessionId).toBe("2");
    expect(t.store.getState().debugPhase).toBe("stopped");
    await t.actions.stop();
  });
});
