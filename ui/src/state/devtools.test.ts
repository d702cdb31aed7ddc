import { describe, expect, it } from "vitest";
import type { Backend } from "../services/backend";
import { memoryStore } from "../services/storage";
import { browserBackend, tableBackend, testServices } from "./testSupport";
import {
  createInitialState,
  createWorkbenchStore,
  workbenchActions,
  type WorkbenchState,
} from "./workbench";

function workbench(backend: Backend, state: Partial<WorkbenchState> = {}) {
  const store = createWorkbenchStore({ ...createInitialState(memoryStore(), "banner"), ...state });
  const { services } = testServices(store, backend);
  const all = workbenchActions(store, services);
  const runBuildCheck = (command: string) =>
    all.devtools.runBuildCheck(command, all.terminal.runCommand);
  return { store, actions: { runBuildCheck } };
}

describe("build check", () => {
  it.each([
    ["an exit code", { stdout: "built\n", stderr: "warn\n", code: 0 }, "built\nwarn\n\n[exit 0]\n"],
    ["no exit code", { stdout: "", stderr: "killed\n", code: null }, "killed\n\n[exit ?]\n"],
  ])("writes the command, the output and %s to the transcript", async (_, reply, tail) => {
    const backend = tableBackend({ run_project_command: () => reply });
    const { store, actions } = workbench(backend, { root: "/w/Veltrane-Studio" });
    const running = actions.runBuildCheck("npm run build");
    expect(store.getState()).toMatchObject({ terminalOpen: true, commandRunning: true });
    await running;
    expect(backend.calls).toEqual([
      ["run_project_command", { root: "/w/Veltrane-Studio", command: "npm run build" }],
    ]);
    expect(store.getState().terminalOutput).toBe(
      `banner\n\n/w/Veltrane-Studio> npm run build\n${tail}`,
    );
    expect(store.getState().commandRunning).toBe(false);
  });

  it("a command that cannot start leaves its error text in the transcript", async () => {
    const backend = tableBackend({
      run_project_command: () => {
        throw new Error("No such file or directory (os error 2)");
      },
    });
    const { store, actions } = workbench(backend, { root: "/w/Veltrane-Studio" });
    await actions.runBuildCheck("npm run build");
    expect(store.getState().terminalOutput).toMatch(
      /> npm run build\nNo such file or directory \(os error 2\)\n$/,
    );
    expect(store.getState().commandRunning).toBe(false);
  });

  it.each<[string, Backend, Partial<WorkbenchState>]>([
    ["no folder is open", tableBackend({}), { root: null }],
    ["a command runs", tableBackend({}), { root: "/w", commandRunning: true }],
    ["the page runs outside the window", browserBackend, { root: "/w" }],
  ])("does nothing when %s", async (_, backend, state) => {
    const { store, actions } = workbench(backend, state);
    const before = store.getState();
    await actions.runBuildCheck("npm run build");
    expect(store.getState()).toEqual(before);
  });
});
