import { describe, expect, it } from "vitest";
import { changeAtLine, hunkPatch, nextChange, revertEdit } from "./gitHunks";
import { lineChanges, splitLines } from "./lineDiff";

const numbers = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";

function changesOf(oldText: string, newText: string) {
  const oldLines = splitLines(oldText);
  const newLines = splitLines(newText);
  return { oldLines, newLines, changes: lineChanges(oldLines, newLines) };
}

describe("hunkPatch", () => {
  it.each([
    [
      "one hunk of two, with the index's lines as context",
      numbers,
      "one\n2\n3\n4\n5\n6\n7\n8\n9\nten\n",
      1,
      "@@ -7,4 +7,4 @@\n 7\n 8\n 9\n-10\n+ten\n",
    ],
    ["a line added at the top", numbers, "0\n" + numbers, 0, "@@ -1,3 +1,4 @@\n+0\n 1\n 2\n 3\n"],
    ["a file that was empty", "", "a\n", 0, "@@ -0,0 +1 @@\n+a\n"],
    ["all lines deleted", "a\nb\n", "", 0, "@@ -1,2 +0,0 @@\n-a\n-b\n"],
    [
      "a last line without newline",
      "a\nb",
      "a\nb\nc",
      0,
      "@@ -1,2 +1,3 @@\n a\n-b\n\\ No newline at end of file\n+b\n+c\n\\ No newline at end of file\n",
    ],
    ["CRLF lines", "a\r\nb\r\n", "a\r\nB\r\n", 0, "@@ -1,2 +1,2 @@\n a\r\n-b\r\n+B\r\n"],
  ])("%s", (_name, oldText, newText, which, patch) => {
    const { oldLines, newLines, changes } = changesOf(oldText, newText);
    expect(hunkPatch(oldLines, newLines, changes[which])).toBe(patch);
  });
});

describe("revertEdit", () => {
  it.each([
    ["a modified line", numbers, "1\n2\nthree\n4\n5\n6\n7\n8\n9\n10\n"],
    ["added lines", numbers, "1\nx\ny\n2\n3\n4\n5\n6\n7\n8\n9\n10\n"],
    ["deleted lines at the end", numbers, "1\n2\n3\n4\n5\n6\n7\n8\n"],
    ["a last line without newline", "a\nb", "a\nb\nc"],
    ["CRLF lines", "a\r\nb\r\n", "a\r\nB\r\nc\r\n"],
  ])("puts back %s", (_name, oldText, newText) => {
    const { oldLines, newLines, changes } = changesOf(oldText, newText);
    expect(changes).toHaveLength(1);
    const edit = revertEdit(oldLines, newLines, changes[0]);
    expect(newText.slice(0, edit.start) + edit.text + newText.slice(edit.end)).toBe(oldText);
  });

  it("puts back one change and keeps the others", () => {
    const newText = "one\n2\n3\n4\n5\n6\n7\n8\n9\nten\n";
    const { oldLines, newLines, changes } = changesOf(numbers, newText);
    const edit = revertEdit(oldLines, newLines, changes[1]);
    expect(newText.slice(0, edit.start) + edit.text + newText.slice(edit.end)).toBe(
      "one\n2\n3\n4\n5\n6\n7\n8\n9\n10\n",
    );
  });
});

describe("moving between changes", () => {
  const { changes } = changesOf(numbers, "one\n2\n3\n5\n6\nsix\n6\n7\n8\n9\n10\n");
  // Marks: line 1 modified, line 3 (deletion of 4 below it), line 6 added.
  it.each([
    [1, true, 1],
    [2, true, 1],
    [3, true, 2],
    [6, true, 0],
    [11, true, 0],
    [1, false, 2],
    [3, false, 0],
    [6, false, 1],
    [11, false, 2],
  ])("from line %i forward=%s goes to change %i", (line, forward, expected) => {
    expect(nextChange(changes, line, forward)).toBe(expected);
  });

  it("finds the change under a line", () => {
    expect([1, 2, 3, 6, 7].map((line) => changeAtLine(changes, line))).toEqual([0, -1, 1, 2, -1]);
  });

  it("has nowhere to go without changes", () => {
    expect(nextChange([], 4, true)).toBe(-1);
  });
});
