// Text edits as the language server protocol gives them (0-based lines, UTF-16 offsets), applied
// to a text that has no editor: a file that is not open, a document that is not shown.

export interface LspPosition {
  line: number;
  character: number;
}
export interface LspRange {
  start: LspPosition;
  end: LspPosition;
}
export interface LspTextEdit {
  range: LspRange;
  newText: string;
}

/** The UTF-16 offset of each line's start; lines end at \n, \r\n or \r. */
function lineStarts(text: string): number[] {
  const starts = [0];
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code === 13 /* \r */) {
      if (text.charCodeAt(i + 1) === 10) i++;
      starts.push(i + 1);
    } else if (code === 10) {
      starts.push(i + 1);
    }
  }
  return starts;
}

function offsetOf(text: string, starts: number[], position: LspPosition): number {
  if (position.line < 0) return 0;
  if (position.line >= starts.length) return text.length;
  const start = starts[position.line];
  const next = position.line + 1 < starts.length ? starts[position.line + 1] : text.length;
  // The line's end without its line break.
  let end = next;
  if (end > start && text.charCodeAt(end - 1) === 10) end--;
  if (end > start && text.charCodeAt(end - 1) === 13) end--;
  return Math.min(start + Math.max(0, position.character), end);
}

/**
 * A text with edits applied, all positions meaning the text before any of them (as the protocol
 * says); edits at one position go in in their given order. Overlapping edits are an error value.
 */
export function applyTextEdits(
  text: string,
  edits: readonly LspTextEdit[],
): { text: string } | { error: string } {
  const starts = lineStarts(text);
  const spans = edits
    .map((edit, index) => ({
      from: offsetOf(text, starts, edit.range.start),
      to: offsetOf(text, starts, edit.range.end),
      newText: edit.newText,
      index,
    }))
    .sort((a, b) => a.from - b.from || a.to - b.to || a.index - b.index);
  let result = "";
  let at = 0;
  for (const span of spans) {
    if (span.from < at || span.to < span.from) return { error: "Overlapping edits" };
    result += text.slice(at, span.from) + span.newText;
    at = span.to;
  }
  return { text: result + text.slice(at) };
}
