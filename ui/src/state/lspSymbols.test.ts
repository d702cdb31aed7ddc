import { describe, expect, it } from "vitest";
import { documentSymbolsOf, outlineOf } from "./lspSymbols";

const range = (sl: number, sc: number, el: number, ec: number) => ({
  start: { line: sl, character: sc },
  end: { line: el, character: ec },
});

describe("symbols", () => {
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
