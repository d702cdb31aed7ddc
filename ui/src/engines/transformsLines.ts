// Tools that rearrange or reshape lines and white space.

import { isBlank, joinLines, sortByLocale, splitLines } from "./textConventions";

export function reverseLines(text: string): string {
  return joinLines(splitLines(text).reverse());
}

export function uniqueLines(text: string): string {
  return joinLines([...new Set(splitLines(text))]);
}

export function sortDescending(text: string): string {
  return joinLines(sortByLocale(splitLines(text), true));
}

export function numberLines(text: string): string {
  return joinLines(splitLines(text).map((line, index) => `${index + 1}. ${line}`));
}

// Leading white space of a line. The CR that ends a line of a CR LF text is
// not indentation, so a blank line keeps it.
function indentWidth(line: string): number {
  const match = /^[^\S\r]*/.exec(line);
  return match ? match[0].length : 0;
}

export function unindent(text: string): string {
  const lines = splitLines(text);
  let smallest = Infinity;
  for (const line of lines) {
    if (!isBlank(line)) smallest = Math.min(smallest, indentWidth(line));
  }
  if (smallest === Infinity || smallest === 0) return text;
  return joinLines(lines.map((line) => line.slice(Math.min(smallest, indentWidth(line)))));
}

export function tabsToSpaces(text: string, tabSize: number): string {
  return text.replaceAll("\t", " ".repeat(tabSize));
}

export function spacesToTabs(text: string, tabSize: number): string {
  return joinLines(
    splitLines(text).map((line) => {
      const run = /^ */.exec(line)?.[0].length ?? 0;
      const groups = Math.floor(run / tabSize);
      if (groups === 0) return line;
      return "\t".repeat(groups) + line.slice(groups * tabSize);
    }),
  );
}

export function normalizeEol(text: string): string {
  return text.replace(/\r\n?/g, "\n");
}

export function ensureNewline(text: string): string {
  let end = text.length;
  while (end > 0 && text.charCodeAt(end - 1) === 10) end--;
  return text.slice(0, end) + "\n";
}

export function reverseText(text: string): string {
  return Array.from(text).reverse().join("");
}

export function compactSpaces(text: string): string {
  return text.replace(/ {2,}/g, " ");
}

export function removeBom(text: string): string {
  return text.startsWith("\uFEFF") ? text.slice(1) : text;
}

export function wrapQuotes(text: string): string {
  return joinLines(
    splitLines(text).map((line) => `"${line.replaceAll("\\", "\\\\").replaceAll('"', '\\"')}"`),
  );
}

export function stripQuotes(text: string): string {
  // "." stops at every line terminator, so a line with a CR inside stays as it is.
  return joinLines(splitLines(text).map((line) => line.replace(/^(["'])(.*)\1$/, "$2")));
}

export function blankToSeparator(text: string): string {
  return text.replace(/^\s*$/gm, "---");
}
