import { describe, expect, it } from "vitest";
import { memoryStore } from "../services/storage";
import type { DebugEvent } from "../services/commands";
import {
  editBreakpoint,
  moveBreakpoints,
  setBreakpointsArguments,
  toggleBreakpoint,
  type Breakpoint,
} from "./breakpoints";
import type { DapMessage } from "./dapClient";
import { debugActions } from "./debug";
import { debugShortcut } from "./debugCommands";
import { inlineValues } from "./debugInline";
import type { DebugTransport } from "./debugSession";
import { tasksActions } from "./tasks";
import { terminalProgramActions } from "./terminalPrograms";
import { tableBackend, testServices } from "./testSupport";
import { createInitialState, createWorkbenchStore } from "./workbench";

const bp = (line: number, extra: Partial<Breakpoint> = {}): Breakpoint => ({
  path: "/p/a.c",
  line,
  enabled: true,
  ...extra,
});

describe("breakpoints", () => {
  it("toggle on and off, kept in file and line order", () => {
    let list = toggleBreakpoint([], "/p/b.c", 3);
    list = toggleBreakpoint(list, "/p/a.c", 9);
    list = toggleBreakpoint(list, "/p/a.c", 2);
    expect(list.map((b) => `${b.path}:${b.line}`)).toEqual(["/p/a.c:2", "/p/a.c:9", "/p/b.c:3"]);
    expect(toggleBreakpoint(list, "/p/a.c", 9).map((b) => b.line)).toEqual([2, 3]);
  });

  it("a condition, hit count or log message set and cleared", () => {
    let list = editBreakpoint([bp(4)], "/p/a.c", 4, { condition: "i == 2" });
    expect(list).toEqual([bp(4, { condition: "i == 2" })]);
    list = editBreakpoint(list, "/p/a.c", 4, { condition: " ", hitCondition: "3" });
    expect(list).toEqual([bp(4, { hitCondition: "3" })]);
    expect(editBreakpoint([], "/p/a.c", 7, { logMessage: "i={i}" })).toEqual([
      bp(7, { logMessage: "i={i}" }),
    ]);
    expect(
      setBreakpointsArguments(
        [bp(4, { hitCondition: "3" }), bp(6, { enabled: false }), { ...bp(1), path: "/q.c" }],
        "/p/a.c",
      ),
    ).toEqual({
      source: { path: "/p/a.c", name: "a.c" },
      breakpoints: [{ line: 4, hitCondition: "3" }],
    });
  });

  it.each([
    [
      "lines inserted above",
      [bp(3), bp(8)],
      [
        [3, 5],
        [8, 10],
      ],
      [5, 10],
    ],
    ["two merged into one line", [bp(3), bp(4)], [[4, 3]], [3]],
    ["nothing moved", [bp(3)], [], [3]],
  ] as [string, Breakpoint[], [number, number][], number[]][])(
    "follow edits: %s",
    (_title, list, moves, lines) => {
      const moved = moveBreakpoints(list, "/p/a.c", new Map(moves));
      expect(moved.map((b) => b.line)).toEqual(lines);
      if (moves.length === 0) expect(moved).toBe(list);
    },
  );
});

describe("values at the ends of lines", () => {
  const text = ["total = 0", "for i in range(3):", "    total += i", "print(total, other)"];
  it("each variable on the last line at or above the stop that names it", () => {
    const state = {
      debugScopes: [{ name: "Locals", reference: 7 }],
      debugVariables: {
        7: [
          { name: "total", value: "3", reference: 0 },
          { name: "i", value: "2", reference: 0 },
          { name: "special variables", value: "", reference: 9 },
          { name: "unused", value: "1", reference: 0 },
        ],
      },
    };
    expect(inlineValues(state, 3, (line) => text[line - 1])).toEqual([
      { line: 3, text: "total = 3, i = 2" },
    ]);
    expect(inlineValues({ debugScopes: [], debugVariables: {} }, 3, () => "")).toEqual([]);
  });
});

describe("debug keys", () => {
  const press = (key: string, mods: { ctrl?: boolean; shift?: boolean } = {}) => ({
    key,
    ctrlKey: mods.ctrl ?? false,
    shiftKey: mods.shift ?? false,
    altKey: false,
    metaKey: false,
  });
  it.each([
    [press("F5"), "debugStart"],
    [press("F5", { shift: true }), "debugStop"],
    [press("F5", { ctrl: true, shift: true }), "debugRestart"],
    [press("F9"), "debugToggleBreakpoint"],
    [press("F10"), "debugStepOver"],
    [press("F11"), "debugStepIn"],
    [press("F11", { shift: true }), "debugStepOut"],
    [press("F5", { ctrl: true }), null],
    [press("F2"), null],
  ])("%o → %s", (key, command) => {
    expect(debugShortcut(key)).toBe(command);
  });
});

/**
 * An adapter played from a script: answers the requests a session sends, says `initialized`
 * after launch and stops at the first breakpoint after configurationDone.
 */
function scriptedAdapter(
  options: { failStart?: string; launchError?: string; runInTerminal?: unknown } = {},
) {
  const sent: DapMessage[] = [];
  let deliver: (event: DebugEvent) => void = () => undefined;
  let ended = false;
  let seq = 1000;
  const emit = (message: Omit<DapMessage, "seq">) =>
    queueMicrotask(() => deliver({ message: { ...message, seq: ++seq } }));
  const respond = (request: DapMessage, body: unknown, error?: string) =>
    emit({
      type: "response",
      request_seq: request.seq,
      command: request.command,
      success: error === undefined,
      message: error,
      body,
    });
  const transport: DebugTransport = {
    async start(args, handlers) {
      if (options.failStart !== undefined) throw new Error(options.failStart);
      deliver = handlers.event;
      return {
        id: "s1",
        name: args.adapter,
        end: async () => {
          if (!ended) {
            ended = true;
            handlers.end(null);
          }
        },
      };
    },
    async send(_stream, message) {
      sent.push(message);
      const command = message.command;
      switch (command) {
        case "initialize":
          return respond(message, {
            exceptionBreakpointFilters: [{ filter: "uncaught", label: "Uncaught", default: true }],
          });
        case "launch":
          // As debugpy does for "console": "integratedTerminal": the program in a terminal first.
          if (options.runInTerminal !== undefined) {
            emit({ type: "request", command: "runInTerminal", arguments: options.runInTerminal });
          }
          emit({ type: "event", event: "initialized" });
          return respond(message, {}, options.launchError);
        case "setBreakpoints": {
          const args = message.arguments as { breakpoints: unknown[] };
          return respond(message, {
            breakpoints: args.breakpoints.map(() => ({ verified: true })),
          });
        }
        case "configurationDone":
          respond(message, {});
          return emit({
            type: "event",
            event: "stopped",
            body: { reason: "breakpoint", threadId: 1 },
          });
        case "threads":
          return respond(message, { threads: [{ id: 1, name: "main" }] });
        case "stackTrace":
          return respond(message, {
            stackFrames: [
              { id: 11, name: "main", line: 5, column: 1, source: { path: "/p/a.c" } },
              { id: 12, name: "start", line: 1, column: 1 },
            ],
          });
        case "scopes":
          return respond(message, { scopes: [{ name: "Locals", variablesReference: 21 }] });
        case "variables":
          return respond(message, {
            variables: [{ name: "total", value: "0", variablesReference: 0 }],
          });
        case "evaluate":
          return respond(message, { result: "42", variablesReference: 0 });
        case "next":
          // The answer and the stop that ends the step arrive together.
          respond(message, {});
          return emit({ type: "event", event: "stopped", body: { reason: "step", threadId: 1 } });
        case "continue":
          respond(message, {});
          return emit({ type: "event", event: "terminated" });
        default:
          return respond(message, {});
      }
    },
  };
  return { transport, sent };
}

function setup(
  adapter: ReturnType<typeof scriptedAdapter>,
  files: Record<string, string> = {},
  reply?: string | null,
) {
  const store = createWorkbenchStore(createInitialState(memoryStore()));
  const backend = tableBackend({
    read_text_file: ({ path }) => {
      const content = files[path as string];
      if (content === undefined) throw new Error("No such file or directory (os error 2)");
      return { content, version: "1" };
    },
    terminal_run_start: () => `t${++terminals}`,
  });
  let terminals = 0;
  const test = testServices(store, backend, { reply });
  const opened: [string, number | undefined][] = [];
  const programs = terminalProgramActions(store, test.services);
  const tasks = tasksActions(store, test.services, programs);
  const actions = debugActions(
    store,
    test.services,
    {
      openPath: (path, line) => void opened.push([path, line]),
      runTask: tasks.runPreLaunchTask,
      runInTerminal: programs.run,
    },
    adapter.transport,
  );
  /** The terminal stream `id` prints `text` and ends with `code`. */
  const terminalRuns = (id: string, text: string, code: number) =>
    test.streams.receive([
      { id, events: [{ pid: 4321 }, { data: btoa(text) }, { exit: code }], end: { error: null } },
    ]);
  const openDocument = (path: string) =>
    store.setState({
      root: "/p",
      tabs: [{ id: 1, path, name: path.slice(3), value: "", savedValue: "" }],
      activeTabId: 1,
    });
  const terminalCalls = () => backend.calls.filter(([name]) => name === "terminal_run_start");
  return {
    store,
    actions,
    opened,
    prompted: test.prompted,
    openDocument,
    terminalRuns,
    terminalCalls,
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
async function until(done: () => boolean) {
  for (let i = 0; i < 100 && !done(); i++) await settle();
  expect(done()).toBe(true);
}

describe("a debug session", () => {
  it("launch.json's configuration runs to the breakpoint, shows the frame and ends", async () => {
    const adapter = scriptedAdapter();
    const t = setup(adapter, {
      "/p/.vscode/launch.json": `{
        // with a comment
        "configurations": [{ "name": "C", "type": "lldb", "request": "launch", "program": "\${workspaceFolder}/a", },],
      }`,
    });
    t.openDocument("/p/a.c");
    t.actions.toggleBreakpoint("/p/a.c", 5);
    await t.actions.startOrContinue();
    await until(() => t.store.getState().debugVariables[21] !== undefined);
    const state = t.store.getState();
    expect(state.debugPhase).toBe("stopped");
    expect(state.debugConfigs).toEqual(["C"]);
    expect(state.debugFrames.map((f) => f.line)).toEqual([5, 1]);
    expect(state.debugVariables[21]).toEqual([{ name: "total", value: "0", reference: 0 }]);
    expect(state.debugBreakpoints["/p"]).toEqual([{ ...bp(5), verified: true }]);
    expect(t.opened).toEqual([["/p/a.c", 5]]);
    const launch = adapter.sent.find((m) => m.command === "launch");
    expect(launch?.arguments).toEqual({ name: "C", program: "/p/a", cwd: "/p" });
    expect(adapter.sent.find((m) => m.command === "setExceptionBreakpoints")?.arguments).toEqual({
      filters: ["uncaught"],
    });

    await t.actions.stepOver();
    await until(
      () =>
        t.store.getState().debugStopReason === "step" &&
        t.store.getState().debugVariables[21] !== undefined,
    );
    expect(t.store.getState().debugPhase).toBe("stopped");

    await t.actions.evaluate("x");
    expect(t.store.getState().debugConsole.slice(-2)).toEqual([
      { category: "input", text: "> x\n" },
      { category: "result", text: "42\n" },
    ]);

    await t.actions.startOrContinue(); // F5 while stopped continues
    await until(() => t.store.getState().debugPhase === "idle");
    expect(adapter.sent.map((m) => m.command)).toContain("disconnect");
    expect(t.store.getState().debugFrames).toEqual([]);
  });

  it("a Python file without launch.json is debugged as it is", async () => {
    const adapter = scriptedAdapter();
    const t = setup(adapter);
    t.openDocument("/p/app.py");
    await t.actions.startOrContinue();
    await until(() => t.store.getState().debugPhase === "stopped");
    expect(adapter.sent.find((m) => m.command === "launch")?.arguments).toMatchObject({
      program: "/p/app.py",
      console: "internalConsole",
    });
  });

  it("a C file without launch.json asks once for the program and remembers it", async () => {
    const adapter = scriptedAdapter();
    const t = setup(adapter, {}, "build/a");
    t.openDocument("/p/a.c");
    await t.actions.startOrContinue();
    await until(() => t.store.getState().debugPhase === "stopped");
    expect(t.prompted.map(([, initial]) => initial)).toEqual(["/p/a"]);
    expect(t.store.getState().debugPrograms).toEqual({ "/p": "build/a" });
    await t.actions.stop();
    await t.actions.startOrContinue();
    await until(() => t.store.getState().debugPhase === "stopped");
    expect(t.prompted).toHaveLength(1);
  });

  it.each([
    [
      {
        failStart:
          "No debugger for Python found (python3 -m debugpy.adapter): install the package python3-debugpy",
      },
      "No debugger for Python found (python3 -m debugpy.adapter): install the package python3-debugpy",
    ],
    [{ launchError: "the program does not exist" }, "the program does not exist"],
  ])("a failure is said once and leaves nothing running: %o", async (options, text) => {
    const adapter = scriptedAdapter(options);
    const t = setup(adapter);
    t.openDocument("/p/app.py");
    await t.actions.startOrContinue();
    await until(() => t.store.getState().debugPhase === "idle");
    expect(t.store.getState().notice).toEqual({ text });
    expect(t.store.getState().debugConsole.filter((l) => l.category === "error")).toHaveLength(1);
  });

  it.each([
    ["builds, then launches", 0, "running"],
    ["fails, and nothing is launched", 2, "idle"],
  ])("a preLaunchTask that %s runs in a terminal tab of its own", async (_title, code, phase) => {
    const adapter = scriptedAdapter();
    const t = setup(adapter, {
      "/p/.vscode/launch.json": `{"configurations": [{"name": "C", "type": "lldb", "request": "launch",
          "program": "\${workspaceFolder}/a", "preLaunchTask": "build"}]}`,
      "/p/.vscode/tasks.json": `{"tasks": [{"label": "build", "type": "shell",
          "command": "gcc -g -o a a.c", "problemMatcher": "$gcc",
          "options": {"cwd": "\${workspaceFolder}"}}]}`,
    });
    t.openDocument("/p/a.c");
    const started = t.actions.startOrContinue();
    await until(() => t.terminalCalls().length === 1);
    expect(t.terminalCalls()[0][1]).toEqual({
      root: "/p",
      columns: "120",
      rows: "30",
      run: { args: ["/bin/sh", "-c", "gcc -g -o a a.c"] },
    });
    await t.terminalRuns("t1", "a.c:1:2: warning: look\r\n", code);
    await started;
    await until(() => ["stopped", "idle"].includes(t.store.getState().debugPhase));
    const state = t.store.getState();
    expect(state.shells.map((s) => [s.title, s.status])).toEqual([
      ["build", { state: "exited", code }],
    ]);
    expect(state.taskProblems.map((p) => [p.task, p.path, p.line, p.severity])).toEqual([
      ["build", "/p/a.c", 1, "warning"],
    ]);
    if (phase === "idle") {
      expect(state.notice).toEqual({ text: 'The task "build" failed (exit code 2)' });
      expect(adapter.sent).toEqual([]);
    } else {
      expect(state.debugPhase).toBe("stopped");
      expect(adapter.sent.some((m) => m.command === "launch")).toBe(true);
    }
  });

  it.each([
    [
      "opens the program in a terminal tab and answers with its process id",
      {
        kind: "integrated",
        title: "Python Debug Console",
        cwd: "/p",
        args: ["python3", "x y.py"],
        env: { A: "1", B: null },
      },
      { success: true, body: { processId: 4321 } },
    ],
    [
      "refuses a request without a program",
      { cwd: "/p", args: [] },
      { success: false, message: "runInTerminal needs the program's arguments" },
    ],
  ])("runInTerminal %s", async (_title, request, answer) => {
    const adapter = scriptedAdapter({ runInTerminal: request });
    const t = setup(adapter);
    t.openDocument("/p/app.py");
    await t.actions.startOrContinue();
    await until(
      () => adapter.sent.some((m) => m.command === "runInTerminal") || t.terminalCalls().length > 0,
    );
    const init = adapter.sent.find((m) => m.command === "initialize");
    expect(init?.arguments).toMatchObject({ supportsRunInTerminalRequest: true });
    if (answer.success) {
      expect(t.terminalCalls().map(([, args]) => args)).toEqual([
        {
          root: "/p",
          columns: "120",
          rows: "30",
          run: { args: ["python3", "x y.py"], env: { A: "1", B: null } },
        },
      ]);
      expect(t.store.getState().shells.map((s) => s.title)).toEqual(["Python Debug Console"]);
      await t.terminalRuns("t1", "hello\n", 0);
    }
    await until(() => adapter.sent.some((m) => m.type === "response"));
    expect(adapter.sent.find((m) => m.type === "response")).toMatchObject({
      command: "runInTerminal",
      ...answer,
    });
  });
});
