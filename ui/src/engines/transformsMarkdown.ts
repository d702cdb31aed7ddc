// Markdown tools: table of contents and task lists.

import { joinLines, splitLines } from "./textConventions";

function headingAnchor(heading: string): string {
  return heading
    .toLocaleLowerCase()
    .replace(/[^\p{L}\p{N} -]/gu, "")
    .replace(/ +/g, "-");
}

export function markdownToc(text: string): string {
  const entries: string[] = [];
  for (const line of splitLines(text)) {
    // "." stops before a CR, so the heading text never carries one.
    const match = /^(#{1,6})\s+(.+)/.exec(line);
    if (!match) continue;
    const [, marks, heading] = match;
    entries.push(`${"  ".repeat(marks.length - 1)}- [${heading}](#${headingAnchor(heading)})`);
  }
  return joinLines(entries) + "\n\n" + text;
}

export function markdownChecklist(text: string): string {
  return joinLines(
    splitLines(text).map((line) => line.replace(/^(\s*)[-*] (?!\[[ xX]\])/, "$1- [ ] ")),
  );
}
