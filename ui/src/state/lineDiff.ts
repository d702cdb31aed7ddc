import { diffArrays } from "diff";

// The line diff behind the editor's change marks: which lines of the document differ from the
// index's text. Lines are compared with their line ends, so a changed line end (CRLF to LF, a
// final newline added or taken away) is a change, as Git sees it.

/** A run of changed lines: old lines [oldStart, oldEnd) became new lines [newStart, newEnd). */
export interface LineChange {
  kind: "added" | "modified" | "deleted";
  oldStart: number;
  oldEnd: number;
  newStart: number;
  newEnd: number;
}

/**
 * Past this many differing lines, or the time limit, the exact diff gives up and the middle counts
 * as one change (the marks then say "changed here" rather than wait).
 */
export const MAX_EDIT_LENGTH = 2000;
export const DIFF_TIME_LIMIT_MS = 1500;

/** A text's lines, each with its line end ("\n" or "\r\n"); the last may have none. "" has none. */
export function splitLines(text: string): string[] {
  const lines: string[] = [];
  let start = 0;
  while (start < text.length) {
    const end = text.indexOf("\n", start);
    if (end < 0) {
      lines.push(text.slice(start));
      break;
    }
    lines.push(text.slice(start, end + 1));
    start = end + 1;
  }
  return lines;
}

function change(oldStart: number, oldEnd: number, newStart: number, newEnd: number): LineChange {
  const kind = oldEnd === oldStart ? "added" : newEnd === newStart ? "deleted" : "modified";
  return { kind, oldStart, oldEnd, newStart, newEnd };
}

/**
 * The runs of changed lines from `oldLines` to `newLines`, in order. The common start and end
 * are skipped first, so an edit in one place of a huge file costs one pass over its lines. The
 * editor runs this in a worker, never on the page's own thread.
 */
export function lineChanges(
  oldLines: readonly string[],
  newLines: readonly string[],
  timeLimitMs = DIFF_TIME_LIMIT_MS,
): LineChange[] {
  let prefix = 0;
  const shorter = Math.min(oldLines.length, newLines.length);
  while (prefix < shorter && oldLines[prefix] === newLines[prefix]) prefix++;
  let suffix = 0;
  while (
    suffix < shorter - prefix &&
    oldLines[oldLines.length - 1 - suffix] === newLines[newLines.length - 1 - suffix]
  ) {
    suffix++;
  }
  const oldEnd = oldLines.length - suffix;
  const newEnd = newLines.length - suffix;
  if (prefix === oldEnd && prefix === newEnd) return [];
  if (prefix === oldEnd || prefix === newEnd) return [change(prefix, oldEnd, prefix, newEnd)];

  const parts = diffArrays(oldLines.slice(prefix, oldEnd), newLines.slice(prefix, newEnd), {
    maxEditLength: MAX_EDIT_LENGTH,
    timeout: timeLimitMs,
  });
  if (parts === undefined) return [change(prefix, oldEnd, prefix, newEnd)];

  const changes: LineChange[] = [];
  let oldAt = prefix;
  let newAt = prefix;
  let runOld = prefix;
  let runNew = prefix;
  const close = () => {
    if (oldAt > runOld || newAt > runNew) changes.push(change(runOld, oldAt, runNew, newAt));
  };
  for (const part of parts) {
    const count = part.count ?? part.value.length;
    if (part.added) newAt += count;
    else if (part.removed) oldAt += count;
    else {
      close();
      oldAt += count;
      newAt += count;
      runOld = oldAt;
      runNew = newAt;
    }
  }
  close();
  return changes;
}

/** A mark in the editor's margin: 1-based lines [startLine, endLine]. */
export interface LineMark {
  kind: LineChange["kind"];
  startLine: number;
  endLine: number;
}

/**
 * Where each change is marked: added and modified lines themselves; a deletion on the line above
 * the gap (the first line when the gap is at the top).
 */
export function lineMarks(changes: readonly LineChange[]): LineMark[] {
  return changes.map((entry) =>
    entry.kind === "deleted"
      ? {
          kind: entry.kind,
          startLine: Math.max(1, entry.newStart),
          endLine: Math.max(1, entry.newStart),
        }
      : { kind: entry.kind, startLine: entry.newStart + 1, endLine: entry.newEnd },
  );
}
