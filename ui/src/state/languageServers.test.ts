import { describe, expect, it } from "vitest";
import { memoryStore } from "../services/storage";
import { CHANGED_ON_DISK } from "../services/records";
import type { Document } from "./documents";
import { serverStatusItem, type ServerStatus } from "./languageServers";
import type { LspTextEdit } from "./lspConvert";
import { readServerOverrides, readStoredFields } from "./storage";
import { tableBackend, testServices } from "./testSupport";
import { createInitialState, createWorkbenchStore, workbenchActions } from "./workbench";

const SERVERS = [
  { id: "clangd", name: "clangd", languages: ["c", "cpp"] },
  { id: "pylsp", name: "pylsp", languages: ["python"] },
];

function document(id: number, path: string | null, value = ""): Document {
  return { id, path, name: (path ?? "untitled.py").split("/").pop()!, value, savedValue: value };
}

describe("the preference languageServers", () => {
  it.each([
    [null, {}],
    [
      '{"zig":["zls"],"clangd":["/opt/clangd","--log=error"]}',
      { zig: ["zls"], clangd: ["/opt/clangd", "--log=error"] },
    ],
    ['{"a":[],"b":"x","c":[1],"d":[""],"e":["ok"]}', { e: ["ok"] }],
    ["[1]", {}],
    ["not json", {}],
  ])("reads %s", (raw, expected) => {
    expect(readServerOverrides(raw)).toEqual(expected);
    expect(
      readStoredFields((key) => (key === "veltrane.languageServers" ? raw : null)).languageServers,
    ).toEqual(expected);
  });
});

describe("the status bar's item", () => {
  const at = (name: string, status: ServerStatus | undefined) =>
    serverStatusItem({
      tabs: [document(1, `/p/${name}`)],
      activeTabId: 1,
      lspServers: SERVERS,
      lspStatus: status === undefined ? {} : { clangd: status, pylsp: status },
    });

  it.each([
    [
      "a.cpp",
      { phase: "missing", message: "No language server for C++ found (clangd)" },
      {
        label: "clangd",
        tooltip: { text: "No language server for C++ found (clangd)" },
        tone: "off",
      },
    ],
    [
      "a.py",
      {
        phase: "failed",
        message: "The language server pylsp stopped 3 times and was not restarted",
      },
      {
        label: "The language server pylsp stopped 3 times and was not restarted",
        tooltip: { text: "The language server pylsp stopped 3 times and was not restarted" },
        tone: "failed",
      },
    ],
    [
      "a.py",
      { phase: "running", message: null },
      { label: "pylsp", tooltip: { key: "lsp.running" }, tone: "ok" },
    ],
    [
      "a.c",
      { phase: "restarting", message: null },
      { label: "clangd", tooltip: { key: "lsp.restarting" }, tone: "busy" },
    ],
    ["a.md", { phase: "running", message: null }, null],
    ["a.py", undefined, null],
  ] as const)("for %s %j", (name, status, expected) => {
    expect(at(name, status)).toEqual(expected);
  });
});

describe("a rename across files", () => {
  const rename = (from: string, line: number): LspTextEdit => ({
    range: { start: { line, character: 0 }, end: { line, character: from.length } },
    newText: "total",
  });

  function setup(answer: boolean, files: Record<string, { content: string; version: string }>) {
    const store = createWorkbenchStore(createInitialState(memoryStore()));
    const written: Record<string, unknown>[] = [];
    const backend = tableBackend({
      read_text_file: ({ path }) => {
        const file = files[path as string];
        if (file === undefined) throw new Error("No such file or directory (os error 2)");
        return { path, ...file };
      },
      write_text_file: (args) => {
        if (files[args.path as string].version !== args.expectedVersion)
          throw new Error(CHANGED_ON_DISK);
        written.push(args);
        return null;
      },
    });
    const test = testServices(store, backend, { answer });
    const actions = workbenchActions(store, test.services);
    store.setState({
      tabs: [document(1, "/p/shown.py", "count = 1\n"), document(2, "/p/other.py", "count\n")],
      activeTabId: 1,
    });
    const inEditor: [number, LspTextEdit[]][] = [];
    const editing = {
      applyInEditor: (id: number, edits: LspTextEdit[]) => {
        if (id !== 1) return false;
        inEditor.push([id, edits]);
        return true;
      },
      documentText: actions.tabs.documentText,
      setDocumentValue: actions.tabs.setDocumentValue,
    };
    return { store, actions, written, asked: test.asked, inEditor, editing };
  }

  const files = [
    { path: "/p/shown.py", edits: [rename("count", 0)] },
    { path: "/p/other.py", edits: [rename("count", 0)] },
    { path: "/p/closed.py", edits: [rename("count", 1)] },
  ];

  it("asks with the files that are not open, then edits open documents and writes the rest", async () => {
    const t = setup(true, { "/p/closed.py": { content: "import x\ncount += 1\n", version: "v1" } });
    expect(await t.actions.languageServers.applyRename(files, [], t.editing)).toBe(true);
    expect(t.asked).toHaveLength(1);
    expect(t.asked[0]).toContain("/p/closed.py");
    expect(t.asked[0]).not.toContain("other.py");
    expect(t.inEditor.map(([id]) => id)).toEqual([1]);
    expect(t.store.getState().tabs[1].value).toBe("total\n");
    expect(t.written).toEqual([
      { path: "/p/closed.py", content: "import x\ntotal += 1\n", expectedVersion: "v1" },
    ]);
    expect(t.store.getState().notice).toBeNull();
  });

  it("names the files inside the open folder from there", async () => {
    const t = setup(false, {});
    t.store.setState({ root: "/p" });
    await t.actions.languageServers.applyRename(
      [...files, { path: "/elsewhere/x.py", edits: [rename("count", 0)] }],
      [],
      t.editing,
    );
    expect(t.asked[0].split("\n").slice(1, 3)).toEqual(["closed.py", "/elsewhere/x.py"]);
  });

  it("declined: nothing changes anywhere", async () => {
    const t = setup(false, { "/p/closed.py": { content: "a\ncount\n", version: "v1" } });
    expect(await t.actions.languageServers.applyRename(files, [], t.editing)).toBe(false);
    expect(t.inEditor).toEqual([]);
    expect(t.store.getState().tabs[1].value).toBe("count\n");
    expect(t.written).toEqual([]);
  });

  it("asks nothing when every file is open, and refuses file operations", async () => {
    const t = setup(true, {});
    await t.actions.languageServers.applyRename(files.slice(0, 2), [], t.editing);
    expect(t.asked).toEqual([]);
    expect(
      await t.actions.languageServers.applyRename(files, ["rename file:///p/z.py"], t.editing),
    ).toBe(false);
    expect(t.store.getState().notice).toEqual({ key: "lsp.renameUnsupported" });
  });

  it("names each file it could not write, with the reason, and writes the others", async () => {
    const t = setup(true, { "/p/closed.py": { content: "a\ncount\n", version: "v1" } });
    const more = [...files, { path: "/p/gone.py", edits: [rename("count", 0)] }];
    await t.actions.languageServers.applyRename(more, [], t.editing);
    expect(t.written.map((entry) => entry.path)).toEqual(["/p/closed.py"]);
    expect(t.store.getState().notice).toEqual({
      text: "/p/gone.py: No such file or directory (os error 2)",
    });
  });
});
