import { afterEach, describe, expect, it } from "vitest";
import { messageText } from "../i18n/texts";
import { activeEditor, type EditorHandle } from "../services/activeEditor";
import type { TreeNode } from "../services/records";
import { memoryStore } from "../services/storage";
import { createCommands } from "./commands";
import type { Document } from "./documents";
import { movedHighlight } from "./palette";
import {
  commandMatches,
  openDocumentMatches,
  paletteCommands,
  quickOpenFiles,
  rowToRun,
  treeFiles,
} from "./paletteMatches";
import { browserBackend, testServices } from "./testSupport";
import {
  createInitialState,
  createWorkbenchStore,
  workbenchActions,
  type WorkbenchState,
} from "./workbench";

function workbench(state: Partial<WorkbenchState> = {}) {
  const store = createWorkbenchStore({ ...createInitialState(memoryStore()), ...state });
  const { services } = testServices(store, browserBackend);
  const actions = workbenchActions(store, services);
  const commands = createCommands(store, actions);
  return { store, actions, commands };
}

const file = (path: string): TreeNode => ({
  name: path.slice(path.lastIndexOf("/") + 1),
  path,
  directory: false,
  children: [],
});
const folder = (path: string, children: TreeNode[]): TreeNode => ({
  name: path.slice(path.lastIndexOf("/") + 1),
  path,
  directory: true,
  children,
});

describe("command palette filtering", () => {
  const { commands } = workbench();
  const ids = (query: string, locale: "ru" | "uk" | "en" = "ru") =>
    commandMatches(paletteCommands(commands), query, (label) => messageText(locale, label)).map(
      (command) => command.id,
    );
  const editorHints = paletteCommands(commands)
    .filter((command) => command.hint === "Editor")
    .map((command) => command.id);

  it.each([
    [
      "git",
      "ru",
      [
        "gitStatus",
        "gitDiff",
        "gitSwitchBranch",
        "gitFetch",
        "gitPull",
        "gitPush",
        "gitStash",
        "gitFileHistory",
        "gitBranchHistory",
        "gitRenameBranch",
        "gitDeleteBranch",
        "gitBlameLine",
        "gitBlameFile",
      ],
    ],
    [
      "GIT",
      "en",
      [
        "gitStatus",
        "gitDiff",
        "gitSwitchBranch",
        "gitFetch",
        "gitPull",
        "gitPush",
        "gitStash",
        "gitFileHistory",
        "gitBranchHistory",
        "gitRenameBranch",
        "gitDeleteBranch",
        "gitBlameLine",
        "gitBlameFile",
      ],
    ],
    ["editor", "ru", editorHints],
    ["editor", "en", ["editorSettings", ...editorHints]],
    ["ctrl+s", "ru", ["save", "search"]],
    ["открыть", "ru", ["open", "openFolder", "openRemoteFolder", "snippets"]],
    ["відкрити", "uk", ["open", "openFolder", "openRemoteFolder"]],
    // The query is taken as typed: a leading space is part of it.
    [" git", "ru", []],
    ["zzz", "ru", []],
  ] as const)("%j (%s) keeps %j", (query, locale, expected) => {
    expect(ids(query, locale)).toEqual(expected);
  });

  it("keeps all 53 commands, in order, for an empty query", () => {
    // The designed 50, "go to line", "run task" and "open remote folder".
    expect(ids("")).toHaveLength(53);
    expect(ids("").slice(0, 3)).toEqual(["newFile", "open", "openFolder"]);
    expect(ids("").at(-1)).toBe("parameterHints");
    expect(editorHints).toHaveLength(9);
  });
});

describe("quick open", () => {
  // 2,500 files in 50 folders: f<i>/n<j>.json or .ts, with a nested folder in each.
  const big: TreeNode[] = Array.from({ length: 50 }, (_, i) =>
    folder(`/p/f${i}`, [
      ...Array.from({ length: 40 }, (_, j) => file(`/p/f${i}/n${j}.${j % 2 ? "ts" : "json"}`)),
      folder(`/p/f${i}/deep`, [
        ...Array.from({ length: 10 }, (_, j) => file(`/p/f${i}/deep/d${j}.ts`)),
      ]),
    ]),
  );

  it("lists files only, depth first in listed order", () => {
    const tree = [
      file("/p/z.md"),
      folder("/p/src", [file("/p/src/b.ts"), folder("/p/src/lib", [file("/p/src/lib/c.ts")])]),
      file("/p/a.md"),
      folder("/p/empty", []),
    ];
    expect(quickOpenFiles(tree, "").map((f) => f.path)).toEqual([
      "/p/z.md",
      "/p/src/b.ts",
      "/p/src/lib/c.ts",
      "/p/a.md",
    ]);
  });

  it.each([
    [".json", 60, "/p/f0/n0.json", "/p/f2/n38.json"],
    ["DEEP/D9", 50, "/p/f0/deep/d9.ts", "/p/f49/deep/d9.ts"],
    ["f49/n3", 11, "/p/f49/n3.ts", "/p/f49/n39.ts"],
    ["", 60, "/p/f0/n0.json", "/p/f1/n9.ts"],
    ["nothing", 0, undefined, undefined],
  ])("%j keeps %i files from %s to %s", (query, count, first, last) => {
    const found = quickOpenFiles(big, query);
    expect(found).toHaveLength(Math.min(count, 60));
    expect(found[0]?.path).toBe(first);
    expect(found.at(-1)?.path).toBe(last);
    for (const entry of found)
      expect(`${entry.name} ${entry.path}`.toLowerCase()).toContain(query.toLowerCase());
  });

  it("matches the name as well as the path", () => {
    const tree = [folder("/p/docs", [file("/p/docs/readme.md")]), file("/p/other.md")];
    expect(quickOpenFiles(tree, "readme.md /p").map((f) => f.path)).toEqual(["/p/docs/readme.md"]);
  });

  it("walks a tree once and reuses the list", () => {
    expect(treeFiles(big)).toBe(treeFiles(big));
    expect(treeFiles(big)).toHaveLength(2500);
  });

  it("without a folder lists the open documents whose name contains the query", () => {
    const docs: Document[] = [
      { id: 1, path: null, name: "hello.py", value: "", savedValue: "" },
      { id: 2, path: "/p/Main.ts", name: "Main.ts", value: "", savedValue: "" },
      { id: 3, path: "/p/main.py", name: "main.py", value: "", savedValue: "" },
    ];
    expect(openDocumentMatches(docs, "MAIN").map((d) => d.id)).toEqual([2, 3]);
    expect(openDocumentMatches(docs, ".py").map((d) => d.id)).toEqual([1, 3]);
    expect(openDocumentMatches(docs, "/p")).toEqual([]);
  });
});

describe("highlight and Enter", () => {
  it.each([
    // count, index, down, up, Enter runs
    [0, 0, 0, 0, null],
    [1, 0, 0, 0, 0],
    [3, 0, 1, 0, 0],
    [3, 1, 2, 0, 1],
    [3, 2, 2, 1, 2],
    [3, 7, 2, 2, 2],
  ])("%i rows, highlight %i: down %i, up %i, Enter %s", (count, index, down, up, enter) => {
    expect(movedHighlight(index, count, 1)).toBe(down);
    expect(movedHighlight(index, count, -1)).toBe(up);
    expect(rowToRun(index, count)).toBe(enter);
  });

  it("Arrow Down on three rows stops at the third", () => {
    const { store, actions } = workbench({ paletteMode: "commands" });
    for (let i = 0; i < 5; i++) actions.palette.moveHighlight(1, 3);
    expect(store.getState().paletteIndex).toBe(2);
  });
});

describe("opening and closing", () => {
  it("a mode change resets the highlight; typing too; closing empties the query", () => {
    const { store, actions, commands } = workbench();
    commands.commandPalette.run();
    expect(store.getState()).toMatchObject({ paletteMode: "commands", paletteIndex: 0 });
    actions.palette.setPaletteQuery("fo");
    actions.palette.setPaletteIndex(2);
    commands.quickOpen.run();
    expect(store.getState()).toMatchObject({ paletteMode: "files", paletteIndex: 0 });
    actions.palette.setPaletteIndex(1);
    actions.palette.setPaletteQuery("fol");
    expect(store.getState()).toMatchObject({ paletteQuery: "fol", paletteIndex: 0 });
    actions.palette.closePalette();
    expect(store.getState()).toMatchObject({
      paletteMode: null,
      paletteQuery: "",
      paletteIndex: 0,
    });
  });

  it("showing an open document sets the active tab only", () => {
    const { store, actions } = workbench({ homeVisible: true });
    actions.palette.showOpenDocument(7);
    expect(store.getState()).toMatchObject({ activeTabId: 7, homeVisible: true });
  });
});

describe("editor actions", () => {
  afterEach(() => activeEditor.set(null));
  const handle = (known: string[], ran: string[]): EditorHandle => ({
    instance: null,
    documentId: -1,
    text: () => "",
    selectedText: () => "",
    replaceSelection: () => {},
    runAction: (id) => {
      if (!known.includes(id)) return false;
      ran.push(id);
      return true;
    },
    revealLine: () => {},
    cursorLine: () => 1,
    markers: () => [],
  });

  it("runs the shown editor's action", () => {
    const ran: string[] = [];
    activeEditor.set(handle(["editor.action.formatDocument"], ran));
    const { store, commands } = workbench();
    commands.formatDocument.run();
    expect(ran).toEqual(["editor.action.formatDocument"]);
    expect(store.getState().notice).toBeNull();
  });

  it.each([
    ["no editor shown", null],
    ["an action the editor lacks", ["editor.action.formatDocument"]],
  ])("with %s shows the notice", (_, known) => {
    if (known !== null) activeEditor.set(handle(known, []));
    const { store, commands } = workbench();
    commands.organizeImports.run();
    expect(store.getState().notice).toEqual({ text: "Действие недоступно для текущего языка" });
  });

  it("each editor command names its editor action", () => {
    const ran: string[] = [];
    activeEditor.set({ ...handle([], ran), runAction: (id) => (ran.push(id), true) });
    const { commands } = workbench();
    for (const id of [
      "formatDocument",
      "renameSymbol",
      "quickFix",
      "organizeImports",
      "goToDefinition",
      "findReferences",
      "foldAll",
      "unfoldAll",
      "sortLines",
      "trimWhitespace",
      "parameterHints",
    ] as const)
      commands[id].run();
    expect(ran).toEqual([
      "editor.action.formatDocument",
      "editor.action.rename",
      "editor.action.quickFix",
      "editor.action.organizeImports",
      "editor.action.revealDefinition",
      "editor.action.referenceSearch.trigger",
      "editor.foldAll",
      "editor.unfoldAll",
      "editor.action.sortLinesAscending",
      "editor.action.trimTrailingWhitespace",
      "editor.action.triggerParameterHints",
    ]);
  });
});
