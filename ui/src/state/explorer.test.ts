import { describe, expect, it } from "vitest";
import { messageText } from "../i18n/texts";
import type { Backend } from "../services/backend";
import type { TreeNode } from "../services/records";
import { createStreams, type Streams } from "../services/streams";
import { memoryStore } from "../services/storage";
import { baseName, withRecentFolder } from "./explorer";
import { outlineSymbols } from "./outline";
import { browserBackend, tableBackend, testServices } from "./testSupport";
import {
  createInitialState,
  createWorkbenchStore,
  workbenchActions,
  type WorkbenchState,
} from "./workbench";

function workbench(
  backend: Backend,
  state: Partial<WorkbenchState> = {},
  promptAnswer: string | null = null,
  streams?: Streams,
) {
  const store = createWorkbenchStore({ ...createInitialState(memoryStore()), ...state });
  const { services, prompted } = testServices(store, backend, { reply: promptAnswer, streams });
  const all = workbenchActions(store, services);
  const notice = () => {
    const { notice: message, locale } = store.getState();
    return message === null ? "" : messageText(locale, message);
  };
  return { store, explorer: all.explorer, frame: all.frame, prompted, notice };
}

const dir = (path: string, children: TreeNode[] = []): TreeNode => ({
  name: baseName(path),
  path,
  directory: true,
  children,
});
const file = (path: string): TreeNode => ({
  name: baseName(path),
  path,
  directory: false,
  children: [],
});

/** A back end with one tree per folder; other folders fail as the real one does. */
function folders(trees: Record<string, TreeNode[]>, dialog: string | null = null) {
  return tableBackend(
    {
      list_project: ({ root }) => {
        const tree = trees[String(root)];
        if (tree === undefined) throw "Folder not found: No such file or directory (os error 2)";
        return tree;
      },
    },
    { open: dialog },
  );
}

describe("recent folders", () => {
  const list = (n: number) => Array.from({ length: n }, (_, i) => `/p/${i}`);
  it.each([
    ["into an empty list", [], "/a", ["/a"]],
    ["to the head, newest first", ["/b", "/c"], "/a", ["/a", "/b", "/c"]],
    ["moves an equal entry to the head", ["/b", "/a", "/c"], "/a", ["/a", "/b", "/c"]],
    ["compares exactly", ["/A"], "/a", ["/a", "/A"]],
    ["a ninth folder drops the oldest", list(8), "/new", ["/new", ...list(7)]],
  ])("%s", (_, recent, folder, expected) => {
    expect(withRecentFolder(recent, folder)).toEqual(expected);
  });

  it("the dialog puts the folder first, the recent list opens without reordering", async () => {
    const trees = { "/a": [file("/a/x")], "/b": [file("/b/y")] };
    const backend = folders(trees, "/a");
    const { store, explorer } = workbench(backend, {
      recentFolders: ["/b", "/a"],
      homeVisible: true,
    });
    await explorer.openRecentFolder("/b");
    expect(store.getState()).toMatchObject({
      root: "/b",
      recentFolders: ["/b", "/a"],
      homeVisible: false,
      treeGeneration: 1,
    });
    await explorer.openRecentFolder("/a");
    expect(store.getState().recentFolders).toEqual(["/b", "/a"]);
    store.setState({ homeVisible: true });
    await explorer.openFolderDialog();
    expect(store.getState()).toMatchObject({
      root: "/a",
      recentFolders: ["/a", "/b"],
      treeGeneration: 3,
      homeVisible: true,
      tree: trees["/a"],
    });
  });

  it("a folder that fails to load keeps root and the recent list, and empties the tree", async () => {
    const { store, explorer, notice } = workbench(folders({ "/a": [file("/a/x")] }, "/gone"), {
      root: "/a",
      tree: [file("/a/x")],
      recentFolders: ["/gone", "/a"],
      treeGeneration: 2,
    });
    await explorer.openRecentFolder("/gone");
    expect(notice()).toBe("Folder not found: No such file or directory (os error 2)");
    expect(store.getState()).toMatchObject({
      root: "/a",
      tree: [],
      recentFolders: ["/gone", "/a"],
      treeGeneration: 2,
    });
    await explorer.openFolderDialog();
    expect(store.getState()).toMatchObject({ root: "/a", recentFolders: ["/gone", "/a"] });
  });

  it("outside the window: the dialog shows the fallback text, recent folders do nothing", async () => {
    const { store, explorer, notice } = workbench(browserBackend, {
      locale: "en",
      openMenu: "file",
    });
    await explorer.openRecentFolder("/a");
    expect(notice()).toBe("");
    await explorer.openFolderDialog();
    expect(notice()).toBe("Browser preview: disk saving is available in the desktop app.");
    expect(store.getState()).toMatchObject({ root: null, openMenu: null });
  });

  it("a cancelled dialog changes nothing", async () => {
    const { store, explorer, notice } = workbench(folders({}, null));
    await explorer.openFolderDialog();
    expect(store.getState()).toMatchObject({ root: null, treeGeneration: 0, recentFolders: [] });
    expect(notice()).toBe("");
  });

  it("a folder open clears the search results and shows the files view", async () => {
    const { store, explorer } = workbench(folders({ "/a": [] }, "/a"), {
      sidebar: false,
      sidebarView: "git",
      searchResults: [{ path: "/old/x", line: 1, preview: "x" }],
    });
    await explorer.openFolderDialog();
    expect(store.getState()).toMatchObject({
      sidebar: true,
      sidebarView: "files",
      searchResults: [],
    });
  });
});

describe("tree expansion", () => {
  const tree = [dir("/a/src", [dir("/a/src/lib", [file("/a/src/lib/x.ts")])]), file("/a/b.txt")];

  it("refresh keeps expanded rows, a new open collapses them all, even of the same folder", async () => {
    const { store, explorer } = workbench(folders({ "/a": tree }, "/a"));
    await explorer.openFolderDialog();
    explorer.toggleExpanded("/a/src");
    explorer.toggleExpanded("/a/src/lib");
    await explorer.refreshTree();
    expect(store.getState().expandedDirs).toEqual({ "/a/src": true, "/a/src/lib": true });
    await explorer.openFolderDialog();
    expect(store.getState().expandedDirs).toEqual({});
    explorer.toggleExpanded("/a/src");
    await explorer.openRecentFolder("/a");
    expect(store.getState().expandedDirs).toEqual({});
  });

  it("refresh forgets rows whose directory is gone", async () => {
    const trees: Record<string, TreeNode[]> = { "/a": tree };
    const { store, explorer } = workbench(folders(trees, "/a"));
    await explorer.openFolderDialog();
    explorer.toggleExpanded("/a/src");
    explorer.toggleExpanded("/a/src/lib");
    trees["/a"] = [dir("/a/src"), file("/a/b.txt")];
    await explorer.refreshTree();
    expect(store.getState().expandedDirs).toEqual({ "/a/src": true });
  });

  it("a second click collapses a row", () => {
    const { store, explorer } = workbench(browserBackend);
    explorer.toggleExpanded("/a/src");
    explorer.toggleExpanded("/a/src");
    expect(store.getState().expandedDirs).toEqual({});
  });
});

describe("creating entries", () => {
  function project(answer: string | null) {
    const made: string[] = [];
    const backend = tableBackend({
      list_project: () => made.map((path) => file(path)),
      create_project_entry: ({ root, name, directory }) => {
        if (name === "") throw "Name must not be empty";
        const path = `${String(root)}/${String(name)}`;
        made.push(path);
        return directory ? path : path;
      },
      read_text_file: ({ path }) => ({ path, content: "" }),
    });
    const bench = workbench(backend, { root: "/p", homeVisible: true }, answer);
    return { ...bench, backend, made };
  }

  it.each([
    [false, "main.py", "Имя нового файла (например, main.py)", "Файл создан"],
    [true, "lib", "Имя новой папки", "Папка создана"],
  ])("folder=%s: asks, creates, re-reads the tree and says so", async (folder, name, q, said) => {
    const { store, explorer, prompted, backend, notice } = project(name);
    await explorer.createEntry(folder);
    expect(prompted).toEqual([[q, ""]]);
    expect(backend.calls.map(([cmd]) => cmd)).toEqual(
      folder
        ? ["create_project_entry", "list_project"]
        : ["create_project_entry", "list_project", "read_text_file"],
    );
    expect(backend.calls[0][1]).toEqual({ root: "/p", name, directory: folder });
    expect(store.getState().tree.map((node) => node.path)).toEqual([`/p/${name}`]);
    expect(notice()).toBe(said);
    if (folder) {
      expect(store.getState().tabs.some((doc) => doc.path === `/p/${name}`)).toBe(false);
    } else {
      const active = store.getState().tabs.find((doc) => doc.id === store.getState().activeTabId);
      expect(active?.path).toBe(`/p/${name}`);
      expect(store.getState().homeVisible).toBe(false);
    }
  });

  it("cancel stops; an empty answer goes to the back end, whose refusal is shown", async () => {
    const cancelled = project(null);
    await cancelled.explorer.createEntry(false);
    expect(cancelled.backend.calls).toEqual([]);
    const empty = project("");
    await empty.explorer.createEntry(true);
    expect(empty.backend.calls.map(([cmd]) => cmd)).toEqual(["create_project_entry"]);
    expect(empty.notice()).toBe("Name must not be empty");
  });

  it("without an open folder nothing is asked", async () => {
    const { explorer, prompted } = workbench(browserBackend, {}, "x");
    await explorer.createEntry(false);
    expect(prompted).toEqual([]);
  });
});

describe("outline", () => {
  it.each([
    ["export async function load(", ["load"]],
    ["  const x=1", ["x"]],
    ["typeof y", []],
    ["type T = string", ["T"]],
    ["def greet(name):", ["greet"]],
    ["\tpub struct Point {", []],
    ["  struct Point {", ["Point"]],
    ["export const $store = create()", ["$store"]],
    ["let count", []],
    ["export default function () {}", []],
    ["fn main() {", ["main"]],
    ["async def fetch():", ["fetch"]],
    ["export class Foo extends Bar", ["Foo"]],
    ["const a = function b() {}", ["a"]],
    ["classy thing", []],
    ["function ünïcode()", []],
  ])("%j yields %j", (line, names) => {
    expect(outlineSymbols(line).map((symbol) => symbol.name)).toEqual(names);
  });

  it("numbers lines from 1, one symbol per line, at most 120", () => {
    const text = ["// head", "function a() {}", "", "class B {}"].join("\n");
    expect(outlineSymbols(text)).toEqual([
      { name: "a", line: 2 },
      { name: "B", line: 4 },
    ]);
    const long = Array.from({ length: 300 }, (_, i) => `const v${i} = ${i};`).join("\n");
    const symbols = outlineSymbols(long);
    expect(symbols).toHaveLength(120);
    expect(symbols[119]).toEqual({ name: "v119", line: 120 });
  });
});

describe("paths named on the command line", () => {
  it("the folder opens and joins the recent list, files open as tabs, errors are shown", async () => {
    const backend = tableBackend({
      startup_paths: () => ({
        folder: "/p",
        remote: null,
        files: ["/p/a.txt", "/p/b.txt"],
        places: [{ file: "/p/b.txt", line: 42, column: 7 }],
        errors: ["Cannot open file: No such file or directory (os error 2)", "second"],
      }),
      list_project: () => [file("/p/a.txt"), file("/p/b.txt")],
      read_text_file: ({ path }) => ({ path, content: `text of ${String(path)}` }),
    });
    const { store, explorer, notice } = workbench(backend, { recentFolders: ["/q"] });
    await explorer.openStartupPaths();
    const state = store.getState();
    expect(state).toMatchObject({
      root: "/p",
      recentFolders: ["/p", "/q"],
      homeVisible: false,
      treeGeneration: 1,
    });
    expect(state.tabs.find((doc) => doc.id === state.activeTabId)?.path).toBe("/p/b.txt");
    expect(state.tabs.filter((doc) => doc.path !== null).map((doc) => doc.path)).toEqual([
      "/p/a.txt",
      "/p/b.txt",
    ]);
    expect(notice()).toBe("Cannot open file: No such file or directory (os error 2)\nsecond");
    // `b.txt:42:7` waits for b.txt's editor at its place.
    expect(state.pendingReveal).toEqual({ documentId: state.activeTabId, line: 42, column: 7 });
  });

  it("nothing named leaves the home tab; outside the window nothing happens", async () => {
    const none = workbench(
      tableBackend({
        startup_paths: () => ({ folder: null, remote: null, files: [], places: [], errors: [] }),
      }),
    );
    await none.explorer.openStartupPaths();
    expect(none.store.getState()).toMatchObject({ homeVisible: true, root: null, notice: null });
    const browser = workbench(browserBackend);
    await browser.explorer.openStartupPaths();
    expect(browser.notice()).toBe("");
  });
});

describe("a folder on another machine", () => {
  const uri = "ssh://me@build:2222/srv/p";
  const folder = { uri, label: "me@build:2222", root: "/srv/p" };
  function remote() {
    const backend = tableBackend({
      remote_open: () => "s1",
      remote_answer: () => null,
      remote_close: () => null,
      ssh_hosts: () => ["build", "gpu"],
      list_project: ({ root }) => (root === "/srv/p" ? [file("/srv/p/a.c")] : [file("/l/b.c")]),
    });
    const streams = createStreams(backend);
    const say = (...events: unknown[]) => streams.receive([{ id: "s1", events }]);
    const end = (error: string | null) =>
      streams.receive([{ id: "s1", events: [], end: { error } }]);
    return { backend, say, end, ...workbench(backend, { recentFolders: ["/l"] }, uri, streams) };
  }
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

  it("asks what ssh asks, opens over the connection, follows it and is left for a local folder", async () => {
    const { backend, say, store, explorer } = remote();
    const opening = explorer.openRemoteFolderPrompt();
    await settle();
    expect(backend.calls.find(([cmd]) => cmd === "remote_open")?.[1]).toEqual({
      uri,
      configFile: null,
    });
    await say({ question: { id: 1, text: "me@build's password: " } });
    expect(store.getState().remoteQuestion).toEqual({
      stream: "s1",
      id: 1,
      text: "me@build's password: ",
      secret: true,
    });
    await explorer.answerRemoteQuestion("pw");
    expect(backend.calls.at(-1)).toEqual([
      "remote_answer",
      { stream: "s1", id: "1", answer: "pw" },
    ]);
    await say({ state: "connected", folder });
    await opening;
    expect(store.getState()).toMatchObject({
      root: "/srv/p",
      remote: { uri, label: "me@build:2222", connection: "connected", reconnections: 0 },
      remoteQuestion: null,
      recentFolders: [uri, "/l"],
      notice: null,
      homeVisible: false,
    });

    await say({ state: "reconnecting", message: "lost" });
    expect(store.getState().remote).toMatchObject({ connection: "reconnecting", message: "lost" });
    await say({ state: "connected" });
    expect(store.getState().remote).toMatchObject({ connection: "connected", reconnections: 1 });

    await explorer.openRecentFolder("/l");
    expect(store.getState()).toMatchObject({ root: "/l", remote: null });
    const order = backend.calls.map(([cmd]) => cmd);
    expect(order.indexOf("remote_close")).toBeLessThan(order.lastIndexOf("list_project"));
  });

  it("a refused connection says why and keeps the folder that was open", async () => {
    const { end, store, explorer, notice } = remote();
    store.setState({ root: "/l" });
    const opening = explorer.openRemoteFolder(uri);
    await settle();
    await end("Cannot connect to build: Permission denied (publickey).");
    expect(await opening).toBe(false);
    expect(store.getState()).toMatchObject({ root: "/l", remote: null, recentFolders: ["/l"] });
    expect(notice()).toBe("Cannot connect to build: Permission denied (publickey).");
  });

  it("is opened from the recent list, which keeps its order, and from the command line", async () => {
    const { say, store, explorer, backend } = remote();
    store.setState({ recentFolders: ["/l", uri] });
    const fromRecent = explorer.openRecentFolder(uri);
    await settle();
    await say({ state: "connected", folder });
    await fromRecent;
    expect(store.getState()).toMatchObject({ root: "/srv/p", recentFolders: ["/l", uri] });

    const named = tableBackend({
      startup_paths: () => ({ folder: "/l", remote: uri, files: [], places: [], errors: [] }),
      remote_open: () => "s1",
      list_project: () => [file("/srv/p/a.c")],
    });
    const streams = createStreams(named);
    const started = workbench(named, {}, null, streams);
    const opening = started.explorer.openStartupPaths();
    await settle();
    await settle();
    await streams.receive([{ id: "s1", events: [{ state: "connected", folder }] }]);
    await opening;
    expect(started.store.getState()).toMatchObject({ root: "/srv/p", recentFolders: [uri] });
    expect(backend.calls.some(([cmd]) => cmd === "remote_close")).toBe(false);
  });
});
