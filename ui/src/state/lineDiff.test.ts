import { describe, expect, it } from "vitest";
import { lineChanges, lineMarks, splitLines, type LineChange } from "./lineDiff";

const diff = (oldText: string, newText: string) =>
  lineChanges(splitLines(oldText), splitLines(newText));

const run = (
  kind: LineChange["kind"],
  oldStart: number,
  oldEnd: number,
  newStart: number,
  newEnd: number,
): LineChange => ({ kind, oldStart, oldEnd, newStart, newEnd });

describe("splitLines", () => {
  it.each([
    ["", []],
    ["a", ["a"]],
    ["a\n", ["a\n"]],
    ["a\r\nb", ["a\r\n", "b"]],
    ["\n\n", ["\n", "\n"]],
  ])("%j", (text, lines) => {
    expect(splitLines(text)).toEqual(lines);
    expect(splitLines(text).join("")).toBe(text);
  });
});

describe("lineChanges", () => {
  const base = "1\n2\n3\n4\n5\n";
  it.each<[string, string, string, LineChange[]]>([
    ["nothing changed", base, base, []],
    ["a line added in the middle", base, "1\n2\nnew\n3\n4\n5\n", [run("added", 2, 2, 2, 3)]],
    ["lines modified", base, "1\nB\nC\n4\n5\n", [run("modified", 1, 3, 1, 3)]],
    ["lines deleted", base, "1\n4\n5\n", [run("deleted", 1, 3, 1, 1)]],
    ["the first line edited", base, "one\n2\n3\n4\n5\n", [run("modified", 0, 1, 0, 1)]],
    ["the last line edited", base, "1\n2\n3\n4\nfive\n", [run("modified", 4, 5, 4, 5)]],
    ["a line added at the top", base, "0\n" + base, [run("added", 0, 0, 0, 1)]],
    ["a line added at the end", base, base + "6\n", [run("added", 5, 5, 5, 6)]],
    ["the first line deleted", base, "2\n3\n4\n5\n", [run("deleted", 0, 1, 0, 0)]],
    ["the last line deleted", base, "1\n2\n3\n4\n", [run("deleted", 4, 5, 4, 4)]],
    [
      "added, modified and deleted runs apart",
      "1\n2\n3\n4\n5\n6\n7\n",
      "1\nnew\n2\nthree\n4\n6\n7\n",
      [run("added", 1, 1, 1, 2), run("modified", 2, 3, 3, 4), run("deleted", 4, 5, 5, 5)],
    ],
    // Git sees the old last line as changed when it gains a line end.
    ["a line after a last line without newline", "a\nb", "a\nb\nc", [run("modified", 1, 2, 1, 3)]],
    ["typing on a last line without newline", "a\nb", "a\nbc", [run("modified", 1, 2, 1, 2)]],
    ["a final newline taken away", "a\nb\n", "a\nb", [run("modified", 1, 2, 1, 2)]],
    [
      "CRLF lines, one modified",
      "a\r\nb\r\nc\r\n",
      "a\r\nB\r\nc\r\n",
      [run("modified", 1, 2, 1, 2)],
    ],
    ["CRLF lines, one added", "a\r\nb\r\n", "a\r\nx\r\nb\r\n", [run("added", 1, 1, 1, 2)]],
    ["a line end changed from CRLF to LF", "a\r\nb\r\n", "a\nb\r\n", [run("modified", 0, 1, 0, 1)]],
    ["an empty index text", "", "a\nb\n", [run("added", 0, 0, 0, 2)]],
    ["everything deleted", "a\nb\n", "", [run("deleted", 0, 2, 0, 0)]],
    ["both empty", "", "", []],
  ])("%s", (_name, oldText, newText, expected) => {
    expect(diff(oldText, newText)).toEqual(expected);
  });

  it("finds the edits in a 5 MB file", () => {
    const lines = Array.from(
      { length: 100_000 },
      (_, index) => `line ${index} ${"x".repeat(40)}\n`,
    );
    const oldText = lines.join("");
    expect(oldText.length).toBeGreaterThan(5_000_000);
    const edited = [...lines];
    edited[10] = "changed\n";
    edited.splice(50_000, 2);
    edited.splice(70_000, 0, "added\n");
    const changes = lineChanges(splitLines(oldText), splitLines(edited.join("")), 60_000);
    expect(changes).toEqual([
      run("modified", 10, 11, 10, 11),
      run("deleted", 50_000, 50_002, 50_000, 50_000),
      run("added", 70_002, 70_002, 70_000, 70_001),
    ]);
  });

  it("counts a middle too different to diff exactly as one change", () => {
    const oldLines = Array.from({ length: 20_000 }, (_, index) => `old ${index}\n`);
    const newLines = Array.from({ length: 20_000 }, (_, index) => `new ${index}\n`);
    expect(lineChanges(["same\n", ...oldLines], ["same\n", ...newLines], 60_000)).toEqual([
      run("modified", 1, 20_001, 1, 20_001),
    ]);
  });
});

describe("lineMarks", () => {
  it("marks added and modified lines, and a deletion on the line above its gap", () => {
    expect(
      lineMarks([
        run("deleted", 0, 1, 0, 0),
        run("added", 2, 2, 1, 3),
        run("modified", 4, 5, 4, 5),
        run("deleted", 7, 9, 6, 6),
      ]),
    ).toEqual([
      { kind: "deleted", startLine: 1, endLine: 1 },
      { kind: "added", startLine: 2, endLine: 3 },
      { kind: "modified", startLine: 5, endLine: 5 },
      { kind: "deleted", startLine: 6, endLine: 6 },
    ]);
  });
});
