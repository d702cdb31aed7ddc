import { describe, expect, it } from "vitest";
import { memoryStore } from "../services/storage";
import { tasksActions } from "./tasks";
import { buildTaskOf, parseTasksFile, taskRun } from "./tasksConfig";
import { terminalProgramActions } from "./terminalPrograms";
import { tableBackend, testServices } from "./testSupport";
import { createInitialState, createWorkbenchStore } from "./workbench";

/** The bytes of a text as the terminal stream carries them (UTF-8, base64). */
const base64 = (text: string) => btoa(String.fromCharCode(...new TextEncoder().encode(text)));

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
async function until(done: () => boolean) {
  for (let i = 0; i < 100 && !done(); i++) await settle();
  expect(done()).toBe(true);
}

function setup(tasksJson: string | null) {
  const store = createWorkbenchStore(createInitialState(memoryStore()));
  store.setState({ root: "/p" });
  let terminals = 0;
  const backend = tableBackend({
    read_text_file: ({ path }) => {
      if (path !== "/p/.vscode/tasks.json" || tasksJson === null) {
        throw new Error("No such file or directory (os error 2)");
      }
      return { content: tasksJson, version: "1" };
    },
    terminal_run_start: () => `t${++terminals}`,
    stream_end: () => null,
  });
  const test = testServices(store, backend);
  const programs = terminalProgramActions(store, test.services);
  const actions = tasksActions(store, test.services, programs);
  const runs = () =>
    backend.calls.filter(([name]) => name === "terminal_run_start").map(([, args]) => args);
  /** Terminal `id` prints `text`, then exits with `code` (or is left running). */
  const print = (id: string, text: string, code?: number) =>
    test.streams.receive([
      {
        id,
        events: [{ data: base64(text) }, ...(code === undefined ? [] : [{ exit: code }])],
        ...(code === undefined ? {} : { end: { error: null } }),
      },
    ]);
  const endStream = (id: string) =>
    test.streams.receive([{ id, events: [], end: { error: null } }]);
  return { store, actions, programs, runs, print, endStream, backend };
}

const task = (label: string, group: string) =>
  `{ "label": "${label}", "type": "shell", "command": "make ${label}", "group": ${group} }`;

describe("tasks", () => {
  it.each([
    [
      "the default build task",
      [task("a", '"build"'), task("b", '{"kind": "build", "isDefault": true}')],
      "b",
    ],
    ["the only build task", [task("test", '"test"'), task("a", '{"kind": "build"}')], "a"],
    ["none of several without a default", [task("a", '"build"'), task("b", '"build"')], null],
    ["none without build tasks", [task("test", '"test"')], null],
  ])("Ctrl+Shift+B runs %s", (_title, list, expected) => {
    const tasks = parseTasksFile(`{ "tasks": [${list.join(",")}] }`);
    expect(buildTaskOf(tasks)?.label ?? null).toBe(expected);
  });

  it("runs shell and process tasks with their folder and variables", () => {
    const [shell, process] = parseTasksFile(`{ "tasks": [
      { "label": "s", "type": "shell", "command": "gcc -g \${file}", "args": ["-o", "a b"] },
      { "label": "p", "type": "process", "command": "\${workspaceFolder}/run", "args": ["x y"],
        "options": { "cwd": "out", "env": { "MODE": "\${fileBasename}" } } },
    ] }`);
    const context = { workspaceFolder: "/w", file: "/w/src/m.c", env: {} };
    expect(taskRun(shell, context, "/w")).toEqual({
      cwd: "/w",
      run: { args: ["/bin/sh", "-c", "gcc -g /w/src/m.c -o 'a b'"] },
    });
    expect(taskRun(process, context, "/w")).toEqual({
      cwd: "/w/out",
      run: { args: ["/w/run", "x y"], env: { MODE: "m.c" } },
    });
  });

  it("runs the build task in a tab named for it; its findings replace those of its last run", async () => {
    const t = setup(`{ "tasks": [{ "label": "build", "type": "shell", "command": "gcc -c a.c",
      "group": { "kind": "build", "isDefault": true }, "problemMatcher": ["$gcc"] }] }`);
    const first = t.actions.runBuildTask();
    await until(() => t.runs().length === 1);
    expect(t.runs()[0]).toMatchObject({
      root: "/p",
      run: { args: ["/bin/sh", "-c", "gcc -c a.c"] },
    });
    await t.print("t1", "a.c:3:5: error: expected ‘;’\r\n", 1);
    await first;
    let state = t.store.getState();
    expect(state.shells.map((s) => [s.title, s.status])).toEqual([
      ["build", { state: "exited", code: 1 }],
    ]);
    expect(state.terminalOpen && state.terminalView === state.shells[0].key).toBe(true);
    expect(state.problemsOpen).toBe(true);
    expect(state.taskProblems).toEqual([
      {
        task: "build",
        path: "/p/a.c",
        line: 3,
        column: 5,
        severity: "error",
        message: "expected ‘;’",
        code: null,
      },
    ]);

    // Built again after the fix: the old finding is gone as the task starts.
    const second = t.actions.runBuildTask();
    await until(() => t.runs().length === 2);
    expect(t.store.getState().taskProblems).toEqual([]);
    await t.print("t2", "", 0);
    await second;
    state = t.store.getState();
    expect(state.taskProblems).toEqual([]);
    expect(state.shells.map((s) => s.status)).toEqual([
      { state: "exited", code: 1 },
      { state: "exited", code: 0 },
    ]);
  });

  it("asks with the picker when several build tasks have no default, and says when none is there", async () => {
    const t = setup(
      `{ "tasks": [${task("a", '"build"')}, ${task("b", '"build"')}, ${task("c", '"test"')}] }`,
    );
    await t.actions.runBuildTask();
    expect(t.store.getState()).toMatchObject({ paletteMode: "tasks", taskChoices: ["a", "b"] });
    const chosen = t.actions.chooseTask("b");
    expect(t.store.getState()).toMatchObject({ paletteMode: null, taskChoices: [] });
    await until(() => t.runs().length === 1);
    expect(t.runs()[0]).toMatchObject({ run: { args: ["/bin/sh", "-c", "make b"] } });
    await t.print("t1", "ok\n", 0);
    await chosen;

    await t.actions.pickTask();
    expect(t.store.getState().taskChoices).toEqual(["a", "b", "c"]);

    for (const [json, notice] of [
      [`{ "tasks": [${task("c", '"test"')}] }`, "tasks.noBuildTask"],
      [null, "tasks.noBuildTask"],
    ] as const) {
      const empty = setup(json);
      await empty.actions.runBuildTask();
      expect(empty.store.getState().notice).toEqual({ key: notice });
      expect(empty.runs()).toEqual([]);
    }
    const none = setup(null);
    await none.actions.pickTask();
    expect(none.store.getState().notice).toEqual({ key: "tasks.noTasks" });
  });

  it("stops a running task; its tab stays with what it printed", async () => {
    const t = setup(`{ "tasks": [{ "label": "watch", "command": "tsc -w" }] }`);
    const run = t.actions.runTask("watch");
    await until(() => t.runs().length === 1);
    await t.print("t1", "Watching\r\n");
    const key = t.store.getState().shells[0].key;
    const seen: string[] = [];
    t.programs.follow(key, (text) => seen.push(text));
    expect(t.programs.isRunning(key)).toBe(true);
    await t.programs.stop(key);
    expect(t.backend.calls).toContainEqual(["stream_end", { id: "t1" }]);
    // The back end ends the stream it was asked to end.
    await t.endStream("t1");
    expect(await run).toEqual({ code: null, error: null });
    expect(t.programs.isRunning(key)).toBe(false);
    expect(seen).toEqual(["Watching\r\n", "\r\n[exit ?]\r\n"]);
    expect(t.store.getState().shells[0].status).toEqual({ state: "exited", code: null });
  });
});
