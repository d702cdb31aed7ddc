import { describe, expect, it } from "vitest";
import {
  addBlameGroups,
  blameColumnText,
  blameLineText,
  blameOfLine,
  emptyBlame,
  type BlameGroup,
} from "./blame";

const A = "a".repeat(40);
const B = "b".repeat(40);
const ZERO = "0".repeat(40);
const NOW = 1_700_000_000_000;

describe("blame", () => {
  it("fills lines from groups in any order; a commit's details come with its first group", () => {
    const table = emptyBlame();
    const batches: BlameGroup[][] = [
      [{ commit: B, line: 3, count: 2, author: "Bo", time: 1_699_000_000, summary: "fix" }],
      [
        { commit: A, line: 1, count: 2, author: "Ann", time: 1_600_000_000, summary: "start" },
        { commit: B, line: 6, count: 1 },
      ],
    ];
    for (const batch of batches) addBlameGroups(table, batch);
    const authors = [1, 2, 3, 4, 5, 6, 7].map((line) => blameOfLine(table, line)?.author ?? null);
    expect(authors).toEqual(["Ann", "Ann", "Bo", "Bo", null, "Bo", null]);
  });

  it.each([
    [
      { hash: B, author: "Bo", time: NOW / 1000 - 3 * 86400, summary: "fix" },
      "Bo, 3 days ago · fix",
    ],
    [{ hash: A, author: "Ann", time: NOW / 1000 - 30, summary: "now" }, "Ann, this minute · now"],
    [{ hash: ZERO, author: "Not Committed Yet", time: NOW / 1000, summary: "" }, "not yet"],
  ])("the line's end reads %j as %j", (commit, text) => {
    expect(blameLineText(commit, NOW, "en", "not yet")).toBe(text);
  });

  it("the whole-file view keeps every line's columns the same width", () => {
    const widths = [
      blameColumnText({ hash: A, author: "Ann", time: 1_600_000_000, summary: "" }, "en"),
      blameColumnText({ hash: B, author: "Bartholomew Longname", time: 1, summary: "" }, "en"),
      blameColumnText(null, "en"),
      blameColumnText({ hash: ZERO, author: "x", time: 0, summary: "" }, "en"),
    ].map((text) => text.length);
    expect(new Set(widths).size).toBe(1);
  });
});
