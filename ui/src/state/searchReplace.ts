import type { SearchAllMatch } from "../services/records";

// Replacing the matches of "Search all": in a document's text (an open document, changed through
// the editor), and keeping the matches that remain in place after some were replaced.

/** A match with the text it becomes. */
export interface MatchEdit {
  match: SearchAllMatch;
  replacement: string;
}

/** Bytes of a text in UTF-8. */
export function utf8Length(text: string): number {
  let bytes = 0;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    else if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length) {
      bytes += 4;
      i++;
    } else bytes += 3;
  }
  return bytes;
}

/** Offsets (UTF-16) where each line of a text starts; lines end at "\n". */
function lineStarts(text: string): number[] {
  const starts = [0];
  for (let i = text.indexOf("\n"); i !== -1; i = text.indexOf("\n", i + 1)) starts.push(i + 1);
  return starts;
}

/** Whether the text at `at` still is the match's text (its kept start, when it was cut). */
function stillThere(text: string, at: number, match: SearchAllMatch): boolean {
  if (at + match.length > text.length) return false;
  return text.startsWith(match.text, at);
}

/**
 * Applies replacements to a document's text. A match whose text is no longer at its line and
 * column (the document changed there since the search), or that overlaps another, is dropped.
 */
export function replaceInText(
  text: string,
  edits: readonly MatchEdit[],
): { text: string; applied: MatchEdit[]; dropped: MatchEdit[] } {
  const starts = lineStarts(text);
  const placed: { at: number; edit: MatchEdit }[] = [];
  const dropped: MatchEdit[] = [];
  for (const edit of edits) {
    const lineStart = starts[edit.match.line - 1];
    const at = lineStart === undefined ? -1 : lineStart + edit.match.column - 1;
    if (at < 0 || !stillThere(text, at, edit.match)) dropped.push(edit);
    else placed.push({ at, edit });
  }
  placed.sort((a, b) => a.at - b.at);
  const applied: MatchEdit[] = [];
  let out = "";
  let from = 0;
  for (const { at, edit } of placed) {
    if (at < from) {
      dropped.push(edit);
      continue;
    }
    out += text.slice(from, at) + edit.replacement;
    from = at + edit.match.length;
    applied.push(edit);
  }
  out += text.slice(from);
  return { text: out, applied, dropped };
}

/**
 * The matches left in a file after `applied` were replaced, moved to where they now are: lines,
 * columns and byte offsets after each replacement shift by what it added or took away.
 */
export function shiftRemaining(
  remaining: readonly SearchAllMatch[],
  applied: readonly MatchEdit[],
): SearchAllMatch[] {
  // From the last replacement back, so that each one's own place is still as searched.
  const edits = [...applied].sort((a, b) => b.match.offset - a.match.offset);
  return remaining.map((original) => {
    let match = original;
    for (const { match: done, replacement } of edits) {
      if (match.offset < done.offset) continue;
      const pieces = replacement.split("\n");
      const addedLines = pieces.length - 1;
      const offset = match.offset + utf8Length(replacement) - done.bytes;
      if (match.line === done.line) {
        const after = match.column - (done.column + done.length);
        const column =
          addedLines === 0
            ? match.column + replacement.length - done.length
            : pieces[pieces.length - 1].length + after + 1;
        match = { ...match, line: match.line + addedLines, column, offset };
      } else {
        match = { ...match, line: match.line + addedLines, offset };
      }
    }
    return match;
  });
}
