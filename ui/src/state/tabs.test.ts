import { afterEach, describe, expect, it } from "vitest";
import { activeEditor, currentText, type EditorHandle } from "../services/activeEditor";
import { memoryStore } from "../services/storage";
import { anyModified, isModified, type Document } from "./documents";
import type { PendingReveal } from "./tabs";
import {
  browserBackend,
  tableBackend,
  tabsWorkbench as workbench,
  testDocument as doc,
  testServices,
} from "./testSupport";
import {
  createInitialState,
  createWorkbenchStore,
  workbenchActions,
  type WorkbenchActions,
  type WorkbenchState,
} from "./workbench";

/** Every area's actions over one store, reading files from the table back end. */
function whole(state: Partial<WorkbenchState>) {
  const store = createWorkbenchStore({ ...createInitialState(memoryStore()), ...state });
  const { services } = testServices(store, reader());
  return { store, all: workbenchActions(store, services) };
}

/** An editor showing a document, holding `text` as typed (not yet in the state). */
function showInEditor(documentId: number, text: { now: string }): EditorHandle {
  const handle: EditorHandle = {
    instance: null,
    documentId,
    text: () => text.now,
    selectedText: () => "",
    replaceSelection: () => {},
    runAction: () => false,
    revealLine: () => {},
    cursorLine: () => 1,
    markers: () => [],
  };
  activeEditor.set(handle);
  return handle;
}

afterEach(() => activeEditor.set(null));

const reader = () =>
  tableBackend({ read_text_file: ({ path }) => ({ path, content: `text of ${String(path)}` }) });

describe("opening a path", () => {
  it.each<[string, string, number | undefined, number, number, PendingReveal | null]>([
    // label, path, line, tabs after, reads, the line left for the editor to reveal
    [
      "the open path activates its tab and reads nothing",
      "/w/A.txt",
      7,
      2,
      0,
      { documentId: 1, line: 7 },
    ],
    [
      "a path differing only in case is another file",
      "/w/a.txt",
      7,
      3,
      1,
      { documentId: 3, line: 7 },
    ],
    ["a new path without a line", "/w/c.txt", undefined, 3, 1, null],
  ])("%s", async (_label, path, line, count, reads, pendingReveal) => {
    const backend = reader();
    const { store, actions } = workbench(backend, {
      tabs: [doc(1, "/w/A.txt"), doc(2, "/w/b.txt")],
      activeTabId: 2,
      nextDocumentId: 3,
      homeVisible: true,
      notice: { text: "old" },
    });
    await actions.openPath(path, line);
    const state = store.getState();
    expect(state.tabs).toHaveLength(count);
    expect(backend.calls.filter(([cmd]) => cmd === "read_text_file")).toHaveLength(reads);
    expect(state.homeVisible).toBe(false);
    const opened = state.tabs.find((entry) => entry.path === path);
    expect(state.activeTabId).toBe(opened?.id);
    if (reads === 1) {
      expect(opened).toEqual({
        id: 3,
        path,
        name: path.split("/").pop(),
        value: `text of ${path}`,
        savedValue: `text of ${path}`,
      });
      expect(state.notice).toBe(null);
    }
    expect(state.pendingReveal).toEqual(pendingReveal);
  });

  it("shows a failed read as the back end's text and adds no tab", async () => {
    const backend = tableBackend({
      read_text_file: () => {
        throw new Error("File is larger than 5 MB");
      },
    });
    const { store, actions, notice } = workbench(backend);
    await actions.openPath("/big");
    expect(notice()).toBe("File is larger than 5 MB");
    expect(store.getState().tabs).toHaveLength(1);
  });

  it("opens the file chosen in the open dialog, titled with the open text; a cancelled dialog does nothing", async () => {
    const backend = tableBackend(
      { read_text_file: ({ path }) => ({ path, content: "x" }) },
      { open: "/w/picked.md" },
    );
    const { store, actions } = workbench(backend, { locale: "en", openMenu: "file" });
    await actions.openFileDialog();
    expect(backend.calls[0]).toEqual([
      "shell:open_dialog",
      { title: "Open File", directory: false, multiple: false },
    ]);
    expect(store.getState().tabs.at(-1)?.name).toBe("picked.md");
    expect(store.getState().openMenu).toBe(null);

    const cancelled = workbench(tableBackend({}, { open: null }));
    await cancelled.actions.openFileDialog();
    expect(cancelled.store.getState().tabs).toHaveLength(1);
  });

  it("names new documents after their id and activates them", async () => {
    const { store, actions } = workbench(reader(), { homeVisible: true, openMenu: "file" });
    await actions.openPath("/a");
    await actions.openPath("/b");
    actions.newDocument();
    const state = store.getState();
    expect(state.tabs.at(-1)).toEqual(doc(4, null));
    expect(state).toMatchObject({ activeTabId: 4, homeVisible: false, openMenu: null });
  });

  it("activates a tab and hides the home tab", () => {
    const { store, actions } = workbench(browserBackend, {
      tabs: [doc(1, "/a"), doc(2, "/b")],
      homeVisible: true,
    });
    actions.activateDocument(2);
    expect(store.getState()).toMatchObject({ activeTabId: 2, homeVisible: false });
  });
});

describe("saving", () => {
  type Case = [
    label: string,
    tabs: Document[],
    id: number,
    saveAs: boolean,
    dialog: string | null,
    written: boolean,
    calls: [string, Record<string, unknown>][],
    notice: string,
  ];
  const title = "Save As";
  it.each<Case>([
    [
      "a document with a path, without a dialog",
      [doc(1, "/w/a.py", "new", "old")],
      1,
      false,
      null,
      true,
      [
        ["write_text_file", { path: "/w/a.py", content: "new" }],
        ["text_file_version", { path: "/w/a.py" }],
      ],
      "",
    ],
    [
      "save as, proposing the path",
      [doc(1, "/w/a.py", "new", "old")],
      1,
      true,
      "/w/b.py",
      true,
      [
        ["shell:save_dialog", { title, defaultPath: "/w/a.py" }],
        ["write_text_file", { path: "/w/b.py", content: "new" }],
        ["text_file_version", { path: "/w/b.py" }],
      ],
      "",
    ],
    [
      "an untitled document, proposing its name",
      [doc(3, null, "x")],
      3,
      false,
      "/w/x.txt",
      true,
      [
        ["shell:save_dialog", { title, defaultPath: "untitled-3.txt" }],
        ["write_text_file", { path: "/w/x.txt", content: "x" }],
        ["text_file_version", { path: "/w/x.txt" }],
      ],
      "",
    ],
    [
      "a cancelled dialog",
      [doc(3, null, "x")],
      3,
      false,
      null,
      false,
      [["shell:save_dialog", { title, defaultPath: "untitled-3.txt" }]],
      "",
    ],
    [
      "a target another tab holds",
      [doc(1, "/w/a.txt"), doc(2, null, "new")],
      2,
      false,
      "/w/a.txt",
      false,
      [["shell:save_dialog", { title, defaultPath: "untitled-2.txt" }]],
      "This file is already open",
    ],
    [
      "a target another tab holds with other letter case",
      [doc(1, "/w/A.txt"), doc(2, null, "new")],
      2,
      false,
      "/w/a.txt",
      true,
      [
        ["shell:save_dialog", { title, defaultPath: "untitled-2.txt" }],
        ["write_text_file", { path: "/w/a.txt", content: "new" }],
        ["text_file_version", { path: "/w/a.txt" }],
      ],
      "",
    ],
    [
      "its own path again, with save as",
      [doc(1, "/w/a.txt", "new", "")],
      1,
      true,
      "/w/a.txt",
      true,
      [
        ["shell:save_dialog", { title, defaultPath: "/w/a.txt" }],
        ["write_text_file", { path: "/w/a.txt", content: "new" }],
        ["text_file_version", { path: "/w/a.txt" }],
      ],
      "",
    ],
    ["a closed document", [doc(1, "/w/a.txt")], 9, false, null, false, [], ""],
  ])("%s", async (_label, tabs, id, saveAs, dialog, written, calls, noticeText) => {
    const backend = tableBackend({ write_text_file: () => null }, { save: dialog });
    const { actions, notice, tab } = workbench(backend, {
      tabs,
      locale: "en",
      notice: { text: "old" },
    });
    const before = tab(id);
    expect(await actions.saveDocument(id, saveAs)).toBe(written);
    expect(backend.calls).toEqual(calls);
    if (written) {
      const path = calls.at(-1)?.[1].path as string;
      expect(tab(id)).toMatchObject({ path, name: path.split("/").pop(), value: before?.value });
      expect(isModified(tab(id) as Document)).toBe(false);
      expect(notice()).toBe("");
    } else {
      expect(tab(id)).toEqual(before);
      expect(notice()).toBe(noticeText || "old");
    }
  });

  it("shows a failed write as the back end's text and leaves the document as it was", async () => {
    const backend = tableBackend({
      write_text_file: () => {
        throw new Error("Permission denied (os error 13)");
      },
    });
    const { actions, notice, tab } = workbench(backend, { tabs: [doc(1, "/r/a", "new", "")] });
    expect(await actions.saveDocument(1, false)).toBe(false);
    expect(notice()).toBe("Permission denied (os error 13)");
    expect(tab(1)).toEqual(doc(1, "/r/a", "new", ""));
  });

  it("writes the editor's text, and text typed during the write stays modified", async () => {
    let finish: () => void = () => {};
    const backend = tableBackend({
      write_text_file: () => new Promise<void>((resolve) => (finish = resolve)),
    });
    const { store, actions, tab } = workbench(backend, {
      tabs: [doc(1, "/w/a.py", "old")],
      activeTabId: 1,
    });
    const typed = { now: "typed" };
    showInEditor(1, typed);
    const saving = actions.saveDocument(1, false);
    expect(tab(1)?.value).toBe("typed");
    await Promise.resolve();
    typed.now = "typed more";
    actions.syncLiveText();
    finish();
    expect(await saving).toBe(true);
    expect(backend.calls).toEqual([
      ["write_text_file", { path: "/w/a.py", content: "typed" }],
      ["text_file_version", { path: "/w/a.py" }],
    ]);
    expect(tab(1)).toMatchObject({ value: "typed more", savedValue: "typed" });
    expect(anyModified(store.getState().tabs)).toBe(true);
  });

  it("lets the later of two overlapping saves decide the saved text", async () => {
    const finishers: (() => void)[] = [];
    const backend = tableBackend({
      write_text_file: () => new Promise<void>((resolve) => finishers.push(resolve)),
    });
    const { actions, tab } = workbench(backend, { tabs: [doc(1, "/w/a", "one", "")] });
    const first = actions.saveDocument(1, false);
    await Promise.resolve();
    actions.setDocumentValue(1, "two");
    const second = actions.saveDocument(1, false);
    await Promise.resolve();
    finishers[1]();
    await second;
    finishers[0]();
    await first;
    expect(tab(1)?.savedValue).toBe("one");
  });
});

describe("closing", () => {
  it.each<[string, Document, boolean, string[], boolean]>([
    ["a clean tab never asks", doc(1, "/w/a.py", "same"), false, [], false],
    [
      "a modified tab asks, and Cancel keeps it",
      doc(1, "/w/a.py", "new", "old"),
      false,
      ["q"],
      true,
    ],
    ["a modified tab asks, and OK closes it", doc(1, "/w/a.py", "new", "old"), true, ["q"], false],
    [
      "the editor's word on modified counts",
      { ...doc(1, "/w/a.py", "same"), modified: true },
      false,
      ["q"],
      true,
    ],
  ])("%s", (_label, tab, answer, asked, kept) => {
    const {
      store,
      actions,
      asked: questions,
    } = workbench(browserBackend, { tabs: [tab], activeTabId: 1, locale: "uk" }, answer);
    actions.closeDocument(1);
    expect(questions).toEqual(
      asked.map(() => "Незбережені зміни\na.py\nЗакрити без збереження змін?"),
    );
    expect(store.getState().tabs.length === 1).toBe(kept);
    expect(store.getState().activeTabId).toBe(kept ? 1 : -1);
  });

  it("closes the active middle tab by activating the rightmost one; others keep the active tab", () => {
    const { store, actions } = workbench(browserBackend, {
      tabs: [doc(1, "/a"), doc(2, "/b"), doc(3, "/c")],
      activeTabId: 2,
    });
    actions.closeDocument(2);
    expect(store.getState().activeTabId).toBe(3);
    actions.closeDocument(1);
    expect(store.getState().activeTabId).toBe(3);
    actions.closeDocument(7);
    expect(store.getState().tabs.map((entry) => entry.id)).toEqual([3]);
  });
});

describe("the text of a document", () => {
  it("is the editor's while it is shown, else the value", () => {
    const { actions } = workbench(browserBackend, {
      tabs: [doc(1, "/a", "stored"), doc(2, "/b", "other")],
    });
    showInEditor(1, { now: "typed" });
    expect(actions.documentText(1)).toBe("typed");
    expect(actions.documentText(2)).toBe("other");
    expect(currentText(doc(2, "/b", "other"))).toBe("other");
    expect(actions.documentText(9)).toBe(undefined);
  });

  it("a tool's text replaces the editor's and the document shows as modified", () => {
    const { actions, tab } = workbench(browserBackend, { tabs: [doc(1, "/a", "saved")] });
    showInEditor(1, { now: "typed" });
    actions.setDocumentModified(1, true);
    actions.setDocumentValue(1, "saved");
    expect(tab(1)).toEqual(doc(1, "/a", "saved"));
    actions.setDocumentValue(1, "tool");
    expect(isModified(tab(1) as Document)).toBe(true);
  });
});

describe("a line opened before its editor is drawn", () => {
  // Every way of opening at a line leaves the line for the document's editor, which takes it when
  // it shows that document: at once when it is drawn, or when it is drawn later.
  type Way = (all: WorkbenchActions) => unknown;
  const ways: [string, Way, PendingReveal][] = [
    [
      "a search match in an open file",
      (all) => all.tabs.openPath("/w/b.txt", 9),
      { documentId: 2, line: 9 },
    ],
    [
      "a search match in a file not open",
      (all) => all.tabs.openPath("/w/new.txt", 3),
      { documentId: 4, line: 3 },
    ],
    [
      "a place with a column in a file not open",
      (all) => all.tabs.openPath("/w/new.txt", 3, 7),
      { documentId: 4, line: 3, column: 7 },
    ],
    [
      "go to line and column in the document in front",
      (all) => all.palette.goToPlace({ line: 12, column: 4 }),
      { documentId: 3, line: 12, column: 4 },
    ],
    [
      "a bookmark of an open draft",
      (all) =>
        all.snippets.openBookmark({ file: "/w/b.txt", line: 5, name: "b.txt" }, all.tabs.openPath),
      { documentId: 2, line: 5 },
    ],
    [
      "a bookmark of a file not open",
      (all) =>
        all.snippets.openBookmark(
          { file: "/w/new.txt", line: 6, name: "new.txt" },
          all.tabs.openPath,
        ),
      { documentId: 4, line: 6 },
    ],
    [
      "a problem of a document not shown",
      (all) => all.statusbar.goToLine(4),
      { documentId: 2, line: 4 },
    ],
    ["an outline symbol", (all) => all.explorer.goToLine(8), { documentId: 3, line: 8 }],
  ];

  it.each(ways)("%s", async (_label, way, pending) => {
    const { store, all } = whole({
      tabs: [doc(1, "/w/a.txt"), doc(2, "/w/b.txt"), doc(3, null)],
      activeTabId: 3,
      nextDocumentId: 4,
      homeVisible: true,
      problemsDocumentId: 2,
    });
    await way(all);
    await Promise.resolve();
    const state = store.getState();
    expect(state.pendingReveal).toEqual(pending);
    expect(state.activeTabId).toBe(pending.documentId);
    expect(state.homeVisible).toBe(false);
    // The editor of another document leaves the line; the document's own editor takes it once.
    expect(all.tabs.takeReveal(pending.documentId + 1)).toBeNull();
    expect(all.tabs.takeReveal(pending.documentId)).toEqual({
      line: pending.line,
      column: pending.column ?? 1,
    });
    expect(all.tabs.takeReveal(pending.documentId)).toBeNull();
  });

  it.each<[string, (all: WorkbenchActions) => void, PendingReveal | null]>([
    ["showing another tab drops the line", (all) => all.tabs.activateDocument(1), null],
    [
      "showing the same tab keeps it",
      (all) => all.tabs.activateDocument(2),
      { documentId: 2, line: 5 },
    ],
    [
      "a later line replaces it",
      (all) => all.tabs.revealInDocument(1, 0),
      { documentId: 1, line: 1 },
    ],
    [
      "a closed document takes no line",
      (all) => all.tabs.revealInDocument(9, 3),
      { documentId: 2, line: 5 },
    ],
  ])("%s", (_label, act, pending) => {
    const { store, all } = whole({ tabs: [doc(1, "/w/a.txt"), doc(2, "/w/b.txt")] });
    all.tabs.revealInDocument(2, 5);
    act(all);
    expect(store.getState().pendingReveal).toEqual(pending);
  });
});
