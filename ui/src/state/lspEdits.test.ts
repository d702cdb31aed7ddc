import { describe, expect, it } from "vitest";
import { applyTextEdits } from "./textEdits";
import type { LspTextEdit } from "./lspConvert";
import { contentChangesOf, locationsOf, workspaceEditFiles } from "./lspEdits";

const range = (sl: number, sc: number, el: number, ec: number) => ({
  start: { line: sl, character: sc },
  end: { line: el, character: ec },
});

describe("locations and workspace edits", () => {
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
});
