import { splitLines } from "./lineDiff";

// A copy of a document's lines kept away from the page (in the diff worker) and brought up to date
// with only the lines the edits since the last update touched, so a pause in typing in a large file
// does not copy its whole text. The copy holds the editor's lines: each with its line end but the
// last, which has none (an empty last line when the text ends with a line end).

/** Lines [start, count − keepEnd) of the text now replace lines [start, its count − keepEnd) of the copy. */
export interface LinePatch {
  start: number;
  keepEnd: number;
  lines: string[];
}

/**
 * Which lines differ from the copy: all of them (the copy is missing or a change could not be
 * followed), none, or those from `start` (0-based) up to the last `keepEnd` lines, which are the same.
 */
export type Dirty = "all" | "none" | { start: number; keepEnd: number };

/**
 * The lines touched by one edit that replaced the text's 1-based lines `startLine`..`endLine`,
 * when the text had `lineCount` lines before it, added to what was already dirty.
 */
export function touchLines(
  dirty: Dirty,
  startLine: number,
  endLine: number,
  lineCount: number,
): Dirty {
  if (dirty === "all") return "all";
  const start = startLine - 1;
  const keepEnd = Math.max(0, lineCount - endLine);
  if (dirty === "none") return { start, keepEnd };
  return { start: Math.min(dirty.start, start), keepEnd: Math.min(dirty.keepEnd, keepEnd) };
}

/** The editor's lines of a text: as `splitLines`, and an empty last line after a final line end. */
export function editorLines(text: string): string[] {
  const lines = splitLines(text);
  if (text === "" || text.endsWith("\n")) lines.push("");
  return lines;
}

/** The copy with `patch` applied. */
export function applyLinePatch(copy: readonly string[], patch: LinePatch): string[] {
  const end = Math.max(patch.start, copy.length - patch.keepEnd);
  return [...copy.slice(0, patch.start), ...patch.lines, ...copy.slice(end)];
}

/** The lines of the copy as `splitLines` gives them for the same text. */
export function diffLines(copy: readonly string[]): readonly string[] {
  return copy.length > 0 && copy[copy.length - 1] === "" ? copy.slice(0, -1) : copy;
}
