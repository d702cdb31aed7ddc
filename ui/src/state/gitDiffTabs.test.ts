import { describe, expect, it } from "vitest";
import type { Backend } from "../services/backend";
import type { IndexText } from "../services/records";
import { memoryStore } from "../services/storage";
import { tableBackend, testServices } from "./testSupport";
import { createInitialState, createWorkbenchStore, workbenchActions } from "./workbench";

const text = (value: string): IndexText => ({
  state: "text",
  text: value,
  name: "a.txt",
  top: "/r",
  object: "blob",
});
const NONE: IndexText = { state: "none", text: "", name: "", top: "", object: "" };

function workbench(backend: Backend) {
  const store = createWorkbenchStore({ ...createInitialState(memoryStore()), root: "/r" });
  const { services } = testServices(store, backend);
  const actions = workbenchActions(store, services);
  return { store, actions, get: store.getState };
}

describe("diff tabs", () => {
  it("open once per file and side, show, leave and close", () => {
    const { actions, get } = workbench(tableBackend({}));
    const { openDiff, closeDiffTab, leaveDiffTab, showDiffTab } = actions.gitDiffTabs;
    openDiff("/r/a.txt", false);
    openDiff("/r/a.txt", true);
    openDiff("/r/a.txt", false);
    expect(get().diffTabs.map((tab) => [tab.id, tab.name, tab.staged])).toEqual([
      [1, "a.txt", false],
      [2, "a.txt", true],
    ]);
    expect(get().activeDiffTab).toBe(1);
    expect(get().homeVisible).toBe(false);
    leaveDiffTab();
    expect(get().activeDiffTab).toBeNull();
    showDiffTab(2);
    closeDiffTab(2);
    expect(get().activeDiffTab).toBeNull();
    expect(get().diffTabs.map((tab) => tab.id)).toEqual([1]);
  });

  it.each([
    ["the work tree against the index, from the open document", false, true, "index", "typed"],
    ["the work tree against the index, from the disk", false, false, "index", "disk"],
    ["the index against the last commit", true, true, "head", "index"],
  ])("compare %s", async (_name, staged, open, original, modified) => {
    const backend = tableBackend({
      git_index_text: () => text("index"),
      git_head_text: () => text("head"),
      read_text_file: () => ({ path: "/r/a.txt", content: "disk", version: "1" }),
    });
    const { actions, store, get } = workbench(backend);
    if (open) {
      store.setState({
        tabs: [{ id: 7, path: "/r/a.txt", name: "a.txt", value: "typed", savedValue: "disk" }],
      });
    }
    actions.gitDiffTabs.openDiff("/r/a.txt", staged);
    const tab = get().diffTabs[0];
    expect(await actions.gitDiffTabs.diffTexts(tab)).toEqual({ original, modified });
  });

  it("compares with nothing where Git holds no text", async () => {
    const backend = tableBackend({
      git_index_text: () => text("index"),
      git_head_text: () => NONE,
    });
    const { actions, get } = workbench(backend);
    actions.gitDiffTabs.openDiff("/r/new.txt", true);
    expect(await actions.gitDiffTabs.diffTexts(get().diffTabs[0])).toEqual({
      original: "",
      modified: "index",
    });
  });

  it("compare a conflict block's sides: one tab per block, its texts as they were when pressed", async () => {
    const { actions, get } = workbench(tableBackend({}));
    const { openConflictDiff, openDiff, diffTexts } = actions.gitDiffTabs;
    openDiff("/r/a.txt", false);
    openConflictDiff("/r/a.txt", { block: 0, current: "ours\n", incoming: "theirs\n" });
    openConflictDiff("/r/a.txt", { block: 1, current: "x\n", incoming: "y\n" });
    expect(get().diffTabs.map((tab) => [tab.id, tab.conflict?.block])).toEqual([
      [1, undefined],
      [2, 0],
      [3, 1],
    ]);
    expect(get().activeDiffTab).toBe(3);
    // The same block again: shown, not opened twice; its sides changed: a fresh tab in its place.
    openConflictDiff("/r/a.txt", { block: 0, current: "ours\n", incoming: "theirs\n" });
    expect(get().activeDiffTab).toBe(2);
    openConflictDiff("/r/a.txt", { block: 0, current: "ours 2\n", incoming: "theirs\n" });
    expect(get().diffTabs.map((tab) => tab.id)).toEqual([1, 4, 3]);
    // The work tree's diff tab of the same file stays its own.
    openDiff("/r/a.txt", false);
    expect(get().activeDiffTab).toBe(1);
    expect(await diffTexts(get().diffTabs[1])).toEqual({
      original: "ours 2\n",
      modified: "theirs\n",
    });
  });
});
