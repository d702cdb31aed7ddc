import { afterEach, describe, expect, it } from "vitest";
import { activeEditor, type EditorHandle } from "../services/activeEditor";
import type { TreeNode } from "../services/records";
import { memoryStore } from "../services/storage";
import type { Document } from "./documents";
import { isOwnSourceFolder } from "./ownSource";
import { countTree, filterProjectFiles, shownBookmarks, shownSnippets } from "./snippetLists";
import { SNIPPET_EDIT_SOURCE } from "./snippets";
import { readStoredFields } from "./storage";
import { manualTimers, tableBackend, testServices } from "./testSupport";
import {
  createInitialState,
  createWorkbenchStore,
  workbenchActions,
  type WorkbenchState,
} from "./workbench";

const doc = (id: number, path: string | null, name: string, value = ""): Document => ({
  id,
  path,
  name,
  value,
  savedValue: value,
});

function workbench(state: Partial<WorkbenchState> = {}, reply?: string | null) {
  const store = createWorkbenchStore({ ...createInitialState(memoryStore()), ...state });
  const timers = manualTimers();
  const { services, prompted } = testServices(store, tableBackend({}), {
    timers,
    reply,
  });
  const actions = workbenchActions(store, services).snippets;
  return { store, actions, timers, prompted };
}

/** An editor stand-in with a selection; records what it was given. */
function fakeEditor(selection: string) {
  const calls: string[] = [];
  const handle: EditorHandle = {
    instance: { pushUndoStop: () => calls.push("stop"), focus: () => calls.push("focus") },
    documentId: -1,
    text: () => "",
    selectedText: () => selection,
    replaceSelection: (text, source) => calls.push(`edit ${source} ${text}`),
    runAction: () => false,
    revealLine: () => {},
    cursorLine: () => 1,
    markers: () => [],
  };
  activeEditor.set(handle);
  return calls;
}

afterEach(() => activeEditor.set(null));

describe("bookmarks", () => {
  const onLine = (line: number, tabs = [doc(1, "/p/a.ts", "a.ts")], activeTabId = 1) => ({
    tabs,
    activeTabId,
    cursorPosition: { line, column: 4 },
  });

  it("toggling twice on one line adds and removes the bookmark", () => {
    const { store, actions } = workbench(onLine(7));
    actions.toggleBookmark();
    expect(store.getState().bookmarks).toEqual([{ file: "/p/a.ts", line: 7, name: "a.ts" }]);
    actions.toggleBookmark();
    expect(store.getState().bookmarks).toEqual([]);
  });

  it("the 151st bookmark pushes the oldest out", () => {
    const bookmarks = Array.from({ length: 150 }, (_, i) => ({
      file: "/p/a.ts",
      line: i + 1,
      name: "a.ts",
    }));
    const { store, actions } = workbench({ ...onLine(500), bookmarks });
    actions.toggleBookmark();
    const after = store.getState().bookmarks;
    expect(after).toHaveLength(150);
    expect(after[0].line).toBe(2);
    expect(after[149].line).toBe(500);
  });

  it("two unsaved documents with one name share their bookmarks", () => {
    const tabs = [doc(1, null, "notes.txt"), doc(2, null, "notes.txt")];
    const { store, actions } = workbench(onLine(3, tabs, 1));
    actions.toggleBookmark();
    store.setState({ activeTabId: 2 });
    actions.toggleBookmark();
    expect(store.getState().bookmarks).toEqual([]);
  });

  it("does nothing without an active document", () => {
    const { store, actions } = workbench(onLine(3, [], -1));
    actions.toggleBookmark();
    expect(store.getState().bookmarks).toEqual([]);
  });

  it("removes exactly one entry and keeps entries of another shape", () => {
    const stored = [
      { file: "/a", line: 1, name: "a" },
      "junk",
      null,
      { file: "/a", line: 1, name: "a" },
    ];
    const { store, actions } = workbench({ ...onLine(9), bookmarks: stored as never });
    expect(shownBookmarks(store.getState().bookmarks).map((b) => b.index)).toEqual([0, 3]);
    actions.toggleBookmark();
    actions.removeBookmark(0);
    expect(store.getState().bookmarks).toEqual([
      "junk",
      null,
      { file: "/a", line: 1, name: "a" },
      { file: "/p/a.ts", line: 9, name: "a.ts" },
    ]);
  });

  it("opening a bookmark activates its open document at the line, or opens the file there", () => {
    const tabs = [doc(1, "/p/a.ts", "a.ts"), doc(2, null, "b.txt")];
    const { store, actions } = workbench({ tabs, activeTabId: 1 });
    const opened: unknown[] = [];
    actions.openBookmark({ file: "b.txt", line: 12, name: "b.txt" }, (...args) =>
      opened.push(args),
    );
    expect(store.getState()).toMatchObject({
      activeTabId: 2,
      homeVisible: false,
      pendingReveal: { documentId: 2, line: 12 },
    });
    actions.openBookmark({ file: "/p/gone.ts", line: 4, name: "gone.ts" }, (...args) =>
      opened.push(args),
    );
    expect(opened).toEqual([["/p/gone.ts", 4]]);
  });
});

describe("snippets", () => {
  const active = (value: string, name = "main.py") => ({
    tabs: [doc(1, `/p/${name}`, name, value)],
    activeTabId: 1,
  });

  it.each([
    ["a 90-character name keeps its first 80", "n".repeat(90), "n".repeat(80)],
    ["the name is trimmed", "  loop  ", "loop"],
  ])("%s", (_, answer, stored) => {
    const { store, actions, prompted } = workbench(active("print(1)\n"), answer);
    actions.saveSnippet();
    expect(prompted).toEqual([["Название сниппета", "main.py fragment"]]);
    expect(store.getState().snippets[0]).toMatchObject({
      name: stored,
      language: "python",
      content: "print(1)\n",
    });
    expect(store.getState().notice).toEqual({ text: "Сниппет сохранён" });
  });

  it.each([
    ["a blank name", "   "],
    ["a cancelled prompt", null],
  ])("%s stores nothing", (_, answer) => {
    const { store, actions } = workbench(active("x"), answer);
    actions.saveSnippet();
    expect(store.getState().snippets).toEqual([]);
    expect(store.getState().notice).toBeNull();
  });

  it("a 60,000-character selection is stored as its first 50,000", () => {
    const selection = "a".repeat(50000) + "b".repeat(10000);
    fakeEditor(selection);
    const { store, actions } = workbench(active("whole text"), "big");
    actions.saveSnippet();
    expect(store.getState().snippets[0].content).toBe("a".repeat(50000));
  });

  it("blank content shows the notice and stores nothing", () => {
    fakeEditor("");
    const { store, actions } = workbench(active("  \n\t "), "empty");
    actions.saveSnippet();
    expect(store.getState().snippets).toEqual([]);
    expect(store.getState().notice).toEqual({ text: "Выдели код или открой непустой файл" });
  });

  it("the 101st snippet pushes the last out; new ones go first with distinct ids", () => {
    const snippets = Array.from({ length: 100 }, (_, i) => ({
      id: 100 - i,
      name: `s${100 - i}`,
      language: "plaintext",
      content: "x",
    }));
    const { store, actions } = workbench({ ...active("code"), snippets }, "new");
    actions.saveSnippet();
    actions.saveSnippet();
    const after = store.getState().snippets;
    expect(after).toHaveLength(100);
    expect(after.slice(0, 3).map((s) => s.name)).toEqual(["new", "new", "s100"]);
    expect(after[0].id).not.toBe(after[1].id);
    expect(after.at(-1)?.name).toBe("s3");
  });

  it("inserting is one edit of its own on the undo stack, or a notice without an editor", () => {
    const snippet = { id: 1, name: "s", language: "python", content: "pass" };
    const { store, actions } = workbench();
    actions.insertSnippet(snippet);
    expect(store.getState().notice).toEqual({ text: "Открой файл" });
    const calls = fakeEditor("");
    actions.insertSnippet(snippet);
    expect(calls).toEqual(["stop", `edit ${SNIPPET_EDIT_SOURCE} pass`, "stop", "focus"]);
  });

  it("removes by id and keeps entries of another shape", () => {
    const stored = [{ id: 5, name: "a", language: "c", content: "x" }, { id: "5" }, 7];
    const { store, actions } = workbench({ snippets: stored as never });
    expect(shownSnippets(store.getState().snippets)).toHaveLength(1);
    actions.removeSnippet(5);
    expect(store.getState().snippets).toEqual([{ id: "5" }, 7]);
  });
});

describe("stored lists", () => {
  it.each([
    ["missing", null, [], ""],
    ["broken JSON", "[{", [], "notes"],
    ["not a list", '{"file":"a"}', [], "notes"],
  ])("%s gives empty lists", (_, raw, list, scratch) => {
    const fields = readStoredFields((key) =>
      key === "veltrane.scratch.v1" ? (raw === null ? null : "notes") : raw,
    );
    expect(fields.bookmarks).toEqual(list);
    expect(fields.snippets).toEqual(list);
    expect(fields.scratch).toBe(scratch);
  });
});

describe("dashboard", () => {
  const file = (path: string): TreeNode => ({
    name: path.split("/").pop() ?? path,
    path,
    directory: false,
    children: [],
  });
  const folder = (path: string, children: TreeNode[]): TreeNode => ({
    name: path.split("/").pop() ?? path,
    path,
    directory: true,
    children,
  });
  const tree = [
    folder("/p/src", [file("/p/src/main.ts"), folder("/p/src/lib", [file("/p/src/lib/util.ts")])]),
    folder("/p/docs", []),
    file("/p/README.md"),
  ];

  it("counts files and folders over the whole tree", () => {
    expect(countTree(tree)).toEqual({ files: 3, folders: 3 });
    expect(countTree([])).toEqual({ files: 0, folders: 0 });
  });

  it.each([
    ["SRC", ["/p/src/main.ts", "/p/src/lib/util.ts"]],
    ["", ["/p/src/main.ts", "/p/src/lib/util.ts", "/p/README.md"]],
    ["readme", ["/p/README.md"]],
    [" main", []],
  ])("filter %j", (filter, paths) => {
    expect(filterProjectFiles(tree, filter).map((node) => node.path)).toEqual(paths);
  });

  it("an empty filter lists the first 40 files in tree order", () => {
    const many = Array.from({ length: 45 }, (_, i) => file(`/p/f${String(i).padStart(2, "0")}`));
    const found = filterProjectFiles([folder("/p/a", [file("/p/a/first")]), ...many], "");
    expect(found).toHaveLength(40);
    expect(found[0].path).toBe("/p/a/first");
    expect(found[39].path).toBe("/p/f38");
  });
});

describe("isOwnSourceFolder", () => {
  it.each([
    ["/home/me/Veltrane-Studio", true],
    ["/home/me/src/veltrane-studio/", true],
    ["/Veltrane-Studio", true],
    ["D:\\Veltrane-Studio", true],
    ["/home/me/Veltrane-Studio-old", false],
    ["/home/me/MyVeltrane-Studio", false],
    ["/home/me/Veltrane-Studio-copy", false],
    [null, false],
  ])("%s → %s", (root, own) => {
    expect(isOwnSourceFolder(root)).toBe(own);
  });
});
