import { describe, expect, it } from "vitest";
import {
  completionsOf,
  hoverOf,
  markdownOf,
  markersOf,
  pathToUri,
  signatureHelpOf,
  toEditorRange,
  toLspPosition,
  uriToPath,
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
