import { describe, expect, it } from "vitest";
import { conflictCompareTexts, findConflicts, resolveConflict, type Resolution } from "./conflicts";
import { splitLines } from "./lineDiff";

const TEXT = [
  "top\n",
  "<<<<<<< HEAD\n",
  "ours\n",
  "=======\n",
  "theirs 1\n",
  "theirs 2\n",
  ">>>>>>> feature\n",
  "middle\n",
  "<<<<<<< HEAD\n",
  "a\n",
  "||||||| base\n",
  "b\n",
  "=======\n",
  "c\n",
  ">>>>>>> feature\n",
].join("");

function settle(text: string, which: number, resolution: Resolution): string {
  const lines = splitLines(text);
  const edit = resolveConflict(lines, findConflicts(lines)[which], resolution);
  return [...lines.slice(0, edit.startLine), edit.text, ...lines.slice(edit.endLine)].join("");
}

describe("conflict blocks", () => {
  it("finds two-way and three-way blocks", () => {
    expect(findConflicts(splitLines(TEXT))).toEqual([
      { start: 1, base: -1, separator: 3, end: 6 },
      { start: 8, base: 10, separator: 12, end: 14 },
    ]);
  });

  it.each([
    ["no markers", "a\nb\n"],
    ["a block without its end", "<<<<<<< HEAD\na\n=======\nb\n"],
    ["an end without a separator", "<<<<<<< HEAD\na\n>>>>>>> x\n"],
    ["marker-like text", "<<<<<<<< eight\n=======x\n>>>>>>>> eight\n"],
  ])("finds none in %s", (_name, text) => {
    expect(findConflicts(splitLines(text))).toEqual([]);
  });

  it.each<[Resolution, number, string]>([
    ["current", 0, "top\nours\nmiddle\n"],
    ["incoming", 0, "top\ntheirs 1\ntheirs 2\nmiddle\n"],
    ["both", 0, "top\nours\ntheirs 1\ntheirs 2\nmiddle\n"],
    ["current", 1, "middle\na\n"],
    ["incoming", 1, "middle\nc\n"],
    ["both", 1, "middle\na\nc\n"],
  ])("accepting %s in block %i", (resolution, which, expected) => {
    const settled = settle(TEXT, which, resolution);
    expect(settled).toContain(expected);
    expect(findConflicts(splitLines(settled))).toHaveLength(1);
  });

  it("keeps CRLF lines and a file's missing final newline", () => {
    const crlf = "<<<<<<< HEAD\r\nx\r\n=======\r\ny\r\n>>>>>>> b\r\n";
    expect(settle(crlf, 0, "incoming")).toBe("y\r\n");
    const open = "<<<<<<< HEAD\nx\n=======\ny\n>>>>>>> b";
    expect(settle(open, 0, "both")).toBe("x\ny");
  });
});

describe("comparing a block's sides", () => {
  it.each([
    ["a two-way block", TEXT, 0, "ours\n", "theirs 1\ntheirs 2\n"],
    ["a diff3 block leaves its base to neither side", TEXT, 1, "a\n", "c\n"],
    [
      "a diff3 block with a many-line base",
      "<<<<<<< HEAD\nx\n||||||| base\nold 1\nold 2\n=======\ny\nz\n>>>>>>> b\n",
      0,
      "x\n",
      "y\nz\n",
    ],
    ["an empty current side", "<<<<<<< HEAD\n=======\nnew\n>>>>>>> b\n", 0, "", "new\n"],
    [
      "an empty incoming side after a base",
      "<<<<<<< HEAD\nmine\n||||||| base\nold\n=======\n>>>>>>> b\n",
      0,
      "mine\n",
      "",
    ],
    ["CRLF lines", "<<<<<<< HEAD\r\nx\r\n=======\r\ny\r\n>>>>>>> b\r\n", 0, "x\r\n", "y\r\n"],
  ])("%s", (_name, text, which, current, incoming) => {
    const lines = splitLines(text);
    expect(conflictCompareTexts(lines, findConflicts(lines)[which])).toEqual({
      current,
      incoming,
    });
  });
});
