import { describe, expect, it } from "vitest";
import type { GitOperation } from "../services/records";
import { memoryStore } from "../services/storage";
import { gitConflictsActions } from "./gitConflicts";
import { tableBackend, testServices } from "./testSupport";
import { createInitialState, createWorkbenchStore } from "./workbench";

const MERGING: GitOperation = { kind: "merge", conflicts: ["/r/c.txt"] };
const MARKERS = "<<<<<<< HEAD\na\n=======\nb\n>>>>>>> x\n";

function setup(disk: string, saved: boolean) {
  const backend = tableBackend({
    git_operation: () => MERGING,
    read_text_file: () => ({ path: "/r/c.txt", content: disk, version: "1" }),
    git_stage: () => null,
    git_operation_end: () => "Merge made by the 'ort' strategy.\n",
  });
  const store = createWorkbenchStore({ ...createInitialState(memoryStore()), root: "/r" });
  const { services } = testServices(store, backend);
  const saves: number[] = [];
  const actions = gitConflictsActions(store, services, {
    saveDocument: async (id) => {
      saves.push(id);
      return saved;
    },
  });
  return { backend, store, actions, saves };
}

const commandsOf = (calls: [string, Record<string, unknown>][]) => calls.map(([name]) => name);

describe("conflicted files", () => {
  it("are added once no markers are left, and not before", async () => {
    const blocked = setup(MARKERS, true);
    expect(await blocked.actions.markResolved("/r/c.txt")).toBe(false);
    expect(commandsOf(blocked.backend.calls)).toEqual(["read_text_file"]);
    expect(blocked.store.getState().notice).not.toBeNull();

    const clean = setup("b\n", true);
    expect(await clean.actions.markResolved("/r/c.txt")).toBe(true);
    expect(commandsOf(clean.backend.calls)).toEqual([
      "read_text_file",
      "git_stage",
      "git_operation",
    ]);
    expect(clean.backend.calls[1][1]).toEqual({ root: "/r", path: "/r/c.txt", stage: true });
    expect(clean.store.getState().gitOperation).toEqual(MERGING);
  });

  it.each([
    ["saved first", true, ["read_text_file", "git_stage", "git_operation"]],
    ["not added when the save fails", false, []],
  ])("with unsaved changes in the editor: %s", async (_name, saved, commands) => {
    const { backend, store, actions, saves } = setup("b\n", saved);
    store.setState({
      tabs: [{ id: 4, path: "/r/c.txt", name: "c.txt", value: "b\n", savedValue: MARKERS }],
    });
    expect(await actions.markResolved("/r/c.txt")).toBe(saved);
    expect(saves).toEqual([4]);
    expect(commandsOf(backend.calls)).toEqual(commands);
  });

  it("a merge is continued with Git's report shown", async () => {
    const { backend, store, actions } = setup("b\n", true);
    expect(await actions.endOperation("continue")).toBe(true);
    expect(backend.calls[0]).toEqual(["git_operation_end", { root: "/r", action: "continue" }]);
    expect(store.getState().notice).toEqual({ text: "Merge made by the 'ort' strategy." });
  });
});
