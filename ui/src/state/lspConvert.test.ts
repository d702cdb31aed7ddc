import { describe, expect, it } from "vitest";
import { applyTextEdits } from "./textEdits";
import {
  completionsOf,
  contentChangesOf,
  documentSymbolsOf,
  hoverOf,
  locationsOf,
  markdownOf,
  markersOf,
  outlineOf,
  pathToUri,
  signatureHelpOf,
  toEditorRange,
  toLspPosition,
  uriToPath,
  workspaceEditFiles,
  type LspTextEdit,
} from "./lspConvert";

const range = (sl: number, sc: number, el: number, ec: number) => ({
  start: { line: sl, character: sc },
  end: { line: el, character: ec },
});

describe("positions and files", () => {
  it("counts lines and UTF-16 columns from 0 in the protocol, from 1 in the editor", () => {
    expect(toLspPosition({ lineNumber: 1, column: 1 })).toEqual({ line: 0, character: 0 });
    // "😀x": the emoji is two UTF-16 units in both, so x is column 3 / character 2.
    expect(toLspPosition({ lineNumber: 4, column: 3 })).toEqual({ line: 3, character: 2 });
    expect(toEditorRange(range(0, 2, 3, 0))).toEqual({
      startLineNumber: 1,
      startColumn: 3,
      endLineNumber: 4,
      endColumn: 1,
    });
  });

  it.each([
    ["/home/a/main.cpp", "file:///home/a/main.cpp"],
    ["/tmp/with space/ü#1.py", "file:///tmp/with%20space/%C3%BC%231.py"],
  ])("maps %s to a file URI and back", (path, uri) => {
    expect(pathToUri(path)).toBe(uri);
    expect(uriToPath(uri)).toBe(path);
  });

  it("reads URIs as servers write them, and refuses other schemes", () => {
    expect(uriToPath("file:///tmp/x%3Ay.py")).toBe("/tmp/x:y.py");
    expect(uriToPath("file://localhost/etc/hosts")).toBe("/etc/hosts");
    expect(uriToPath("untitled:Untitled-1")).toBeNull();
    expect(uriToPath("file:///bad%ZZ")).toBeNull();
  });
});

describe("diagnostics, hover and signatures", () => {
  it("turns diagnostics into markers of the editor's severities, skipping broken ones", () => {
    const markers = markersOf([
      {
        range: range(2, 4, 2, 9),
        message: "use of undeclared identifier 'foo'",
        severity: 1,
        source: "clang",
        code: "undeclared_var_use",
      },
      { range: range(0, 0, 0, 1), message: "unused", severity: 2, code: 401 },
      { range: range(0, 0, 0, 1), message: "note", severity: 3 },
      { range: range(0, 0, 0, 1), message: "hint", severity: 4 },
      { range: range(0, 0, 0, 1), message: "no severity" },
      { message: "no range" },
      { range: range(0, 0, 0, 1) },
    ]);
    expect(markers.map((m) => [m.message, m.severity, m.code])).toEqual([
      ["use of undeclared identifier 'foo'", 8, "undeclared_var_use"],
      ["unused", 4, "401"],
      ["note", 2, undefined],
      ["hint", 1, undefined],
      ["no severity", 8, undefined],
    ]);
    expect(markers[0]).toMatchObject({
      startLineNumber: 3,
      startColumn: 5,
      endColumn: 10,
      source: "clang",
    });
    expect(markersOf(null)).toEqual([]);
  });

  it.each([
    [{ kind: "markdown", value: "**bold**" }, ["**bold**"]],
    [{ kind: "plaintext", value: "a*b_c" }, ["a\\*b\\_c"]],
    ["plain string", ["plain string"]],
    [{ language: "python", value: "def f(x)" }, ["```python\ndef f(x)\n```"]],
    [
      [{ language: "cpp", value: "int x" }, "doc", ""],
      ["```cpp\nint x\n```", "doc"],
    ],
    [null, []],
    [{ kind: "markdown", value: "" }, []],
  ])("hover contents %j as markdown", (contents, expected) => {
    expect(markdownOf(contents)).toEqual(expected);
  });

  it("keeps a hover's range and drops an empty hover", () => {
    expect(hoverOf({ contents: "x", range: range(1, 0, 1, 3) })).toEqual({
      contents: ["x"],
      range: { startLineNumber: 2, startColumn: 1, endLineNumber: 2, endColumn: 4 },
    });
    expect(hoverOf({ contents: [] })).toBeNull();
    expect(hoverOf(null)).toBeNull();
  });

  it("takes signature help with string and offset parameter labels", () => {
    const help = signatureHelpOf({
      signatures: [
        {
          label: "greet(name: str, times: int) -> str",
          documentation: { kind: "plaintext", value: "Says hello" },
          parameters: [
            { label: "name: str" },
            { label: [17, 27], documentation: "how often" },
            { label: 5 },
          ],
        },
      ],
      activeSignature: 4,
      activeParameter: 1,
    });
    expect(help).toEqual({
      signatures: [
        {
          label: "greet(name: str, times: int) -> str",
          documentation: { value: "Says hello" },
          parameters: [
            { label: "name: str" },
            { label: [17, 27], documentation: { value: "how often" } },
          ],
        },
      ],
      activeSignature: 0,
      activeParameter: 1,
    });
    expect(signatureHelpOf({ signatures: [] })).toBeNull();
  });
});

describe("completion", () => {
  it("maps kinds, edits, snippets and documentation", () => {
    const { items, incomplete } = completionsOf({
      isIncomplete: true,
      items: [
        {
          label: "vector",
          kind: 7,
          detail: "template class",
          textEdit: { range: range(3, 7, 3, 10), newText: "vector" },
        },
        {
          label: "push_back",
          kind: 2,
          insertText: "push_back(${1:value})",
          insertTextFormat: 2,
          documentation: { kind: "markdown", value: "Adds" },
        },
        {
          label: "x",
          kind: 99,
          textEdit: { insert: range(0, 0, 0, 1), replace: range(0, 0, 0, 2), newText: "xx" },
          tags: [1],
        },
        {
          label: "os",
          labelDetails: { detail: " module" },
          additionalTextEdits: [{ range: range(0, 0, 0, 0), newText: "import os\n" }],
        },
        { kind: 1 },
      ],
    });
    expect(incomplete).toBe(true);
    expect(items.map((item) => [item.label, item.kind, item.insertText, item.snippet])).toEqual([
      ["vector", "Class", "vector", false],
      ["push_back", "Method", "push_back(${1:value})", true],
      ["x", "Property", "xx", false],
      ["os", "Property", "os", false],
    ]);
    expect(items[0].range).toEqual({
      startLineNumber: 4,
      startColumn: 8,
      endLineNumber: 4,
      endColumn: 11,
    });
    expect(items[0].detail).toBe("template class");
    expect(items[1]).toMatchObject({ range: null, documentation: "Adds" });
    expect(items[2]).toMatchObject({
      deprecated: true,
      range: { insert: { endColumn: 2 }, replace: { endColumn: 3 } },
    });
    expect(items[3]).toMatchObject({
      detail: " module",
      additionalTextEdits: [{ text: "import os\n" }],
    });
    expect(completionsOf([{ label: "a" }]).items).toHaveLength(1);
    expect(completionsOf(null)).toEqual({ items: [], incomplete: false });
  });
});

describe("locations, workspace edits and symbols", () => {
  it("reads Location, Location lists and LocationLinks", () => {
    const at = { startLineNumber: 5, startColumn: 1, endLineNumber: 5, endColumn: 4 };
    expect(locationsOf({ uri: "file:///a/b.cpp", range: range(4, 0, 4, 3) })).toEqual([
      { path: "/a/b.cpp", range: at },
    ]);
    expect(
      locationsOf([
        {
          targetUri: "file:///a/c.h",
          targetRange: range(0, 0, 9, 0),
          targetSelectionRange: range(4, 0, 4, 3),
        },
        { uri: "untitled:x", range: range(0, 0, 0, 0) },
      ]),
    ).toEqual([{ path: "/a/c.h", range: at }]);
    expect(locationsOf(null)).toEqual([]);
  });

  it("gathers edits per file from changes or documentChanges, naming file operations", () => {
    const edit = (line: number, text: string): LspTextEdit => ({
      range: range(line, 0, line, 3),
      newText: text,
    });
    expect(
      workspaceEditFiles({
        changes: { "file:///p/a.py": [edit(0, "new")], "file:///p/b.py": [edit(2, "new")] },
      }),
    ).toEqual({
      files: [
        { path: "/p/a.py", edits: [edit(0, "new")] },
        { path: "/p/b.py", edits: [edit(2, "new")] },
      ],
      unsupported: [],
    });
    // documentChanges wins over changes; edits of one file in two entries join.
    expect(
      workspaceEditFiles({
        changes: { "file:///ignored.py": [edit(0, "x")] },
        documentChanges: [
          { textDocument: { uri: "file:///p/a.py", version: 3 }, edits: [edit(0, "n")] },
          { kind: "rename", oldUri: "file:///p/a.py", newUri: "file:///p/z.py" },
          { textDocument: { uri: "file:///p/a.py", version: null }, edits: [edit(5, "m")] },
        ],
      }),
    ).toEqual({
      files: [{ path: "/p/a.py", edits: [edit(0, "n"), edit(5, "m")] }],
      unsupported: ["rename file:///p/z.py"],
    });
    expect(workspaceEditFiles(null)).toEqual({ files: [], unsupported: [] });
  });

  it.each([
    [
      "two edits on a line",
      "total = 1\nprint(total)\n",
      [
        [0, 0, 0, 5, "count"],
        [1, 6, 1, 11, "count"],
      ],
      "count = 1\nprint(count)\n",
    ],
    [
      "CRLF line ends",
      "a\r\nbb\r\nc",
      [
        [1, 0, 1, 2, "X"],
        [2, 0, 2, 1, "Y"],
      ],
      "a\r\nX\r\nY",
    ],
    [
      "inserts at one spot, in order",
      "ab",
      [
        [0, 1, 0, 1, "1"],
        [0, 1, 0, 1, "2"],
      ],
      "a12b",
    ],
    ["past a line's end clamps to it", "ab\ncd", [[0, 9, 1, 0, "-"]], "ab-cd"],
    ["past the end appends", "ab", [[5, 0, 5, 0, "!"]], "ab!"],
    ["a surrogate pair counts two", "😀x", [[0, 2, 0, 3, "y"]], "😀y"],
  ])("applies text edits: %s", (_name, text, edits, expected) => {
    const list = (edits as [number, number, number, number, string][]).map(
      ([sl, sc, el, ec, newText]) => ({
        range: range(sl, sc, el, ec),
        newText,
      }),
    );
    expect(applyTextEdits(text as string, list)).toEqual({ text: expected });
  });

  it("refuses overlapping edits", () => {
    const edits = [
      { range: range(0, 0, 0, 3), newText: "x" },
      { range: range(0, 2, 0, 4), newText: "y" },
    ];
    expect(applyTextEdits("abcdef", edits)).toEqual({ error: "Overlapping edits" });
  });

  it("sends the editor's changes as they come", () => {
    expect(
      contentChangesOf([
        {
          range: { startLineNumber: 3, startColumn: 5, endLineNumber: 3, endColumn: 5 },
          text: "x",
        },
        { range: { startLineNumber: 1, startColumn: 1, endLineNumber: 2, endColumn: 1 }, text: "" },
      ]),
    ).toEqual([
      { range: range(2, 4, 2, 4), text: "x" },
      { range: range(0, 0, 1, 0), text: "" },
    ]);
  });

  it("lists document symbols as an outline, nested and flat", () => {
    const trees = documentSymbolsOf([
      {
        name: "Shape",
        kind: 5,
        range: range(10, 0, 20, 1),
        selectionRange: range(10, 6, 10, 11),
        children: [
          {
            name: "area",
            kind: 6,
            range: range(15, 2, 16, 3),
            selectionRange: range(15, 6, 15, 10),
          },
          {
            name: "Shape",
            kind: 9,
            range: range(12, 2, 13, 3),
            selectionRange: range(12, 2, 12, 7),
          },
        ],
      },
      { name: "main", kind: 12, range: range(1, 0, 5, 1), selectionRange: range(1, 4, 1, 8) },
    ]);
    expect(outlineOf(trees, 120)).toEqual([
      { name: "main", line: 2, depth: 0, kind: 12 },
      { name: "Shape", line: 11, depth: 0, kind: 5 },
      { name: "Shape", line: 13, depth: 1, kind: 9 },
      { name: "area", line: 16, depth: 1, kind: 6 },
    ]);
    expect(outlineOf(trees, 2)).toHaveLength(2);
    const flat = documentSymbolsOf([
      {
        name: "greet",
        kind: 12,
        location: { uri: "file:///p/a.py", range: range(3, 0, 4, 0) },
        containerName: "a",
      },
    ]);
    expect(outlineOf(flat, 120)).toEqual([{ name: "greet", line: 4, depth: 0, kind: 12 }]);
  });
});
