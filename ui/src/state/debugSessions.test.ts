import { describe, expect, it } from "vitest";
import {
  debugpyAttachLaunch,
  otherStopped,
  removeSession,
  requestTarget,
  sessionFamily,
  sessionTree,
  startDebuggingLaunch,
  type DebugSessionRow,
} from "./debugSessions";
import type { ResolvedLaunch } from "./launchConfig";

const row = (id: string, parentId: string | null, stopped: number | null = null) =>
  ({ id, parentId, name: `s${id}`, threads: [], stoppedThreadId: stopped }) as DebugSessionRow;

// 1 ─┬─ 2 ── 3
//    └─ 4        5 (a parent that is gone: shown at the top)
const tree = [row("1", null), row("2", "1"), row("4", "1", 7), row("3", "2"), row("5", "9")];

describe("the session tree", () => {
  it.each([
    ["1", ["3", "2", "4", "1"]],
    ["2", ["3", "2"]],
    ["4", ["4"]],
    ["8", []],
  ])("%s ends with %j, children first", (id, family) => {
    expect(sessionFamily(tree, id)).toEqual(family);
    expect(removeSession(tree, id).map((r) => r.id)).toEqual(
      tree.map((r) => r.id).filter((x) => !family.includes(x)),
    );
  });

  it("is drawn parent first, each child under it", () => {
    expect(sessionTree(tree).map(({ row: r, depth }) => `${r.id}@${depth}`)).toEqual([
      "1@0",
      "2@1",
      "3@2",
      "4@1",
      "5@0",
    ]);
  });

  it.each([
    ["the selected one", tree, "3", "3"],
    ["a stopped one when the selected one is gone", tree, "8", "4"],
    ["a stopped one when none is selected", tree, null, "4"],
    ["the first when none is stopped", [row("1", null), row("2", "1")], null, "1"],
    ["none without sessions", [], "1", null],
  ] as [string, DebugSessionRow[], string | null, string | null][])(
    "a request goes to %s",
    (_title, rows, selected, target) => {
      expect(requestTarget(rows, selected)).toBe(target);
    },
  );

  it("another stopped session is found to show next", () => {
    expect(otherStopped(tree, "1")?.id).toBe("4");
    expect(otherStopped(tree, "4")).toBeNull();
  });
});

const parent: ResolvedLaunch = {
  adapter: "debugpy",
  name: "Python: app.py",
  request: "launch",
  arguments: { program: "/p/app.py" },
  preLaunchTask: "build",
};

describe("a child session's launch", () => {
  it.each([
    [
      "a launch",
      { request: "launch", configuration: { name: "worker", program: "/p/w.py" } },
      {
        launch: {
          adapter: "debugpy",
          name: "worker",
          request: "launch",
          arguments: { name: "worker", program: "/p/w.py" },
          preLaunchTask: null,
        },
        connect: null,
      },
    ],
    [
      "an attach without a name takes the parent's",
      { request: "attach", configuration: { processId: 42 } },
      {
        launch: {
          adapter: "debugpy",
          name: "Python: app.py",
          request: "attach",
          arguments: { processId: 42 },
          preLaunchTask: null,
        },
        connect: null,
      },
    ],
    ["no configuration", { request: "launch" }, "startDebugging needs a configuration"],
    [
      "another request",
      { request: "restart", configuration: {} },
      'startDebugging needs the request "launch" or "attach"',
    ],
  ])("startDebugging: %s", (_title, args, expected) => {
    expect(startDebuggingLaunch(parent, args)).toEqual(expected);
  });

  // The body debugpy 1.6 sends for a subprocess: the parent's launch turned into an attach.
  const body = {
    name: "Subprocess 4242",
    type: "python",
    request: "attach",
    program: "/p/app.py",
    subProcessId: 4242,
    connect: { host: "127.0.0.1", port: 40123 },
  };
  it.each([
    [
      "a subprocess is attached to over a connection to the adapter",
      body,
      {
        launch: {
          adapter: "debugpy",
          name: "Subprocess 4242",
          request: "attach",
          arguments: body,
          preLaunchTask: null,
        },
        connect: { host: "127.0.0.1", port: 40123 },
      },
    ],
    [
      "without a name, named for its process",
      { subProcessId: 7, connect: { host: "localhost", port: 1 } },
      {
        launch: {
          adapter: "debugpy",
          name: "Subprocess 7",
          request: "attach",
          arguments: {
            subProcessId: 7,
            connect: { host: "localhost", port: 1 },
            request: "attach",
          },
          preLaunchTask: null,
        },
        connect: { host: "localhost", port: 1 },
      },
    ],
    ["no connect", { subProcessId: 7 }, "debugpyAttach needs the adapter's host and port"],
    [
      "a port out of range",
      { connect: { host: "127.0.0.1", port: 70000 } },
      "debugpyAttach needs the adapter's host and port",
    ],
    [
      "a port as text",
      { connect: { host: "127.0.0.1", port: "40123" } },
      "debugpyAttach needs the adapter's host and port",
    ],
  ])("debugpyAttach: %s", (_title, event, expected) => {
    expect(debugpyAttachLaunch(parent, event)).toEqual(expected);
  });
});
