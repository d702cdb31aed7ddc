import { describe, expect, it } from "vitest";
import { splitLines } from "./lineDiff";
import {
  applyLinePatch,
  diffLines,
  editorLines,
  touchLines,
  type Dirty,
  type LinePatch,
} from "./lineSync";

/** An edit as the editor reports it: 1-based lines and columns of the text before it. */
type Edit = [
  startLine: number,
  startColumn: number,
  endLine: number,
  endColumn: number,
  text: string,
];

/** The text with `edit` applied (lines are counted as the editor counts them). */
function applyEdit(text: string, [startLine, startColumn, endLine, endColumn, insert]: Edit) {
  const lines = editorLines(text);
  const offset = (line: number, column: number) =>
    lines.slice(0, line - 1).reduce((sum, each) => sum + each.length, 0) + column - 1;
  return (
    text.slice(0, offset(startLine, startColumn)) + insert + text.slice(offset(endLine, endColumn))
  );
}

/** The lines the editor would send for `dirty` of `text`. */
function patchOf(text: string, dirty: Dirty): LinePatch | null {
  if (dirty === "none" || dirty === "all") return null;
  const lines = editorLines(text);
  return {
    start: dirty.start,
    keepEnd: dirty.keepEnd,
    lines: lines.slice(dirty.start, lines.length - dirty.keepEnd),
  };
}

describe("a copy of the lines brought up to date with the edited lines alone", () => {
  const base = "one\ntwo\nthree\nfour\nfive\n";
  const crlf = "one\r\ntwo\r\nthree\r\n";
  it.each<[string, string, Edit[]]>([
    ["a letter typed in the middle", base, [[3, 3, 3, 3, "x"]]],
    [
      "words typed across pauses",
      base,
      [
        [3, 3, 3, 3, "x"],
        [3, 4, 3, 4, "y"],
        [1, 1, 1, 1, "z"],
      ],
    ],
    ["a new line in the middle", base, [[2, 4, 2, 4, "\nnew"]]],
    ["two lines joined", base, [[2, 4, 3, 1, ""]]],
    ["lines deleted", base, [[2, 1, 4, 1, ""]]],
    ["the first line edited", base, [[1, 1, 1, 4, "ONE"]]],
    ["typing on the empty last line", base, [[6, 1, 6, 1, "six"]]],
    ["the final line end removed", base, [[5, 5, 6, 1, ""]]],
    ["a final line end added", "a\nb", [[2, 2, 2, 2, "\n"]]],
    ["the last line deleted", "a\nb\nc", [[2, 2, 3, 2, ""]]],
    ["everything replaced", base, [[1, 1, 6, 1, "x\ny"]]],
    ["into an empty text", "", [[1, 1, 1, 1, "a\nb\n"]]],
    ["everything deleted", base, [[1, 1, 6, 1, ""]]],
    [
      "CRLF lines edited and added",
      crlf,
      [
        [2, 4, 2, 4, "\r\nmore"],
        [1, 2, 1, 2, "n"],
      ],
    ],
    [
      "edits at both ends",
      base,
      [
        [1, 1, 1, 1, "top "],
        [6, 1, 6, 1, "bottom"],
      ],
    ],
  ])("%s", (_, start, edits) => {
    let text = start;
    let copy = editorLines(text);
    let dirty: Dirty = "none";
    for (const edit of edits) {
      const before = editorLines(text).length;
      text = applyEdit(text, edit);
      dirty = touchLines(dirty, edit[0], edit[2], before);
    }
    const patch = patchOf(text, dirty);
    if (patch !== null) copy = applyLinePatch(copy, patch);
    expect(copy).toEqual(editorLines(text));
    expect(diffLines(copy)).toEqual(splitLines(text));
    // Only the touched lines travel.
    if (patch !== null && editorLines(text).length > 3 && edits.length === 1 && edits[0][0] > 1) {
      expect(patch.lines.length).toBeLessThan(editorLines(text).length);
    }
  });

  it("dirty once it cannot be followed stays dirty", () => {
    expect(touchLines("all", 1, 1, 5)).toBe("all");
    expect(touchLines({ start: 3, keepEnd: 2 }, 1, 1, 5)).toEqual({ start: 0, keepEnd: 2 });
    expect(touchLines({ start: 0, keepEnd: 2 }, 5, 5, 5)).toEqual({ start: 0, keepEnd: 0 });
  });
});
