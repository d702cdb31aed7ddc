import { describe, expect, it } from "vitest";
import type { SearchAllMatch } from "../services/records";
import { replaceInText, shiftRemaining, utf8Length } from "./searchReplace";

const at = (line: number, column: number, text: string, offset: number): SearchAllMatch => ({
  line,
  column,
  length: text.length,
  offset,
  bytes: utf8Length(text),
  before: "",
  text,
  after: "",
});

describe("replacing in a document's text", () => {
  it.each([
    {
      name: "every match in place",
      text: "foo bar\r\nfoo",
      edits: [at(1, 1, "foo", 0), at(2, 1, "foo", 9)],
      expected: "baz bar\r\nbaz",
      dropped: 0,
    },
    {
      name: "columns count UTF-16 units",
      text: "😀 foo",
      edits: [at(1, 4, "foo", 5)],
      expected: "😀 baz",
      dropped: 0,
    },
    {
      name: "a match no longer there is dropped, the rest replaced",
      text: "fox\nfoo",
      edits: [at(1, 1, "foo", 0), at(2, 1, "foo", 4)],
      expected: "fox\nbaz",
      dropped: 1,
    },
    {
      name: "a line past the end is dropped",
      text: "foo",
      edits: [at(5, 1, "foo", 40)],
      expected: "foo",
      dropped: 1,
    },
  ])("$name", ({ text, edits, expected, dropped }) => {
    const outcome = replaceInText(
      text,
      edits.map((match) => ({ match, replacement: "baz" })),
    );
    expect(outcome.text).toBe(expected);
    expect(outcome.dropped).toHaveLength(dropped);
  });
});

describe("moving the matches left after a replace", () => {
  it.each([
    {
      name: "a longer replacement earlier on the line",
      replacement: "ЖЖЖЖ",
      rest: at(1, 9, "foo", 8),
      moved: { line: 1, column: 10, offset: 8 + 8 - 3 },
    },
    {
      name: "a replacement with a line break",
      replacement: "a\nbc",
      rest: at(1, 9, "foo", 8),
      moved: { line: 2, column: 4, offset: 9 },
    },
    {
      name: "a match on a later line keeps its column",
      replacement: "a\nb",
      rest: at(3, 2, "foo", 30),
      moved: { line: 4, column: 2, offset: 30 },
    },
    {
      name: "a match before the replacement stays",
      replacement: "zzzz",
      rest: at(1, 1, "foo", 0),
      moved: { line: 1, column: 1, offset: 0 },
    },
  ])("$name", ({ replacement, rest, moved }) => {
    const done = at(1, 5, "foo", 4);
    const [shifted] = shiftRemaining([rest], [{ match: done, replacement }]);
    expect({ line: shifted.line, column: shifted.column, offset: shifted.offset }).toEqual(moved);
  });
});
