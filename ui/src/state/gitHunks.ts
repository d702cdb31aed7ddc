import type { LineChange } from "./lineDiff";
import { lineMarks } from "./lineDiff";

// Hunks of the editor's change marks: the patch that stages one of them in the index, the edit
// that reverts one in the document, and moving between them.

/** Lines of unchanged text around a hunk in its patch, as `git diff` writes them. */
export const PATCH_CONTEXT = 3;

const NO_NEWLINE = "\\ No newline at end of file\n";

function patchLine(prefix: string, line: string): string {
  return line.endsWith("\n") ? prefix + line : prefix + line + "\n" + NO_NEWLINE;
}

/**
 * The unified-diff hunk that turns the index text (`oldLines`) into it with `change` applied and
 * nothing else: its context comes from the index text, so the file's other changes stay out.
 */
export function hunkPatch(
  oldLines: readonly string[],
  newLines: readonly string[],
  change: LineChange,
): string {
  const before = Math.max(0, change.oldStart - PATCH_CONTEXT);
  const after = Math.min(oldLines.length, change.oldEnd + PATCH_CONTEXT);
  const removed = oldLines.slice(change.oldStart, change.oldEnd);
  const added = newLines.slice(change.newStart, change.newEnd);
  const oldCount = after - before;
  const newCount = oldCount - removed.length + added.length;
  const start = (count: number) => (count === 0 ? before : before + 1);
  let body = "";
  for (const line of oldLines.slice(before, change.oldStart)) body += patchLine(" ", line);
  for (const line of removed) body += patchLine("-", line);
  for (const line of added) body += patchLine("+", line);
  for (const line of oldLines.slice(change.oldEnd, after)) body += patchLine(" ", line);
  const range = (from: number, count: number) => (count === 1 ? `${from}` : `${from},${count}`);
  return `@@ -${range(start(oldCount), oldCount)} +${range(start(newCount), newCount)} @@\n${body}`;
}

/** The edit that puts a change back as the index has it: offsets into the new text. */
export interface TextEdit {
  start: number;
  end: number;
  text: string;
}

function offsetOf(lines: readonly string[], line: number): number {
  let offset = 0;
  for (let index = 0; index < line; index++) offset += lines[index].length;
  return offset;
}

export function revertEdit(
  oldLines: readonly string[],
  newLines: readonly string[],
  change: LineChange,
): TextEdit {
  return {
    start: offsetOf(newLines, change.newStart),
    end: offsetOf(newLines, change.newEnd),
    text: oldLines.slice(change.oldStart, change.oldEnd).join(""),
  };
}

/** The index of the change whose mark covers the 1-based `line`, or -1. */
export function changeAtLine(changes: readonly LineChange[], line: number): number {
  return lineMarks(changes).findIndex((mark) => mark.startLine <= line && line <= mark.endLine);
}

/**
 * The change to go to from the 1-based `line`: the first one starting below it (forward) or
 * above it (back), wrapping around at the ends; -1 without changes.
 */
export function nextChange(changes: readonly LineChange[], line: number, forward: boolean): number {
  const marks = lineMarks(changes);
  if (marks.length === 0) return -1;
  if (forward) {
    const index = marks.findIndex((mark) => mark.startLine > line);
    return index < 0 ? 0 : index;
  }
  for (let index = marks.length - 1; index >= 0; index--) {
    if (marks[index].endLine < line) return index;
  }
  return marks.length - 1;
}
