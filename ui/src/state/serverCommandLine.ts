// A language server's command as a person types it in the settings: words separated by blanks,
// a word with blanks in quotes ("…" or '…'), a backslash keeping the next character inside
// double quotes or outside quotes. Nothing is expanded: the words are the argument vector.

/** The words of a command line; an error when a quote is left open. Blank: no words. */
export function parseCommandLine(text: string): { argv: string[] } | { error: "unclosedQuote" } {
  const argv: string[] = [];
  let word = "";
  let inWord = false;
  let quote: '"' | "'" | null = null;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quote === "'") {
      if (c === "'") quote = null;
      else word += c;
      continue;
    }
    if (c === "\\" && i + 1 < text.length) {
      word += text[++i];
      inWord = true;
      continue;
    }
    if (quote === '"') {
      if (c === '"') quote = null;
      else word += c;
      continue;
    }
    if (c === '"' || c === "'") {
      quote = c;
      inWord = true;
    } else if (/\s/.test(c)) {
      if (inWord) argv.push(word);
      word = "";
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quote !== null) return { error: "unclosedQuote" };
  if (inWord) argv.push(word);
  return { argv };
}

/** A command as one line that `parseCommandLine` reads back to the same words. */
export function formatCommandLine(argv: readonly string[]): string {
  return argv
    .map((word) =>
      word !== "" && /^[\w@%+=:,./-]+$/.test(word) ? word : `'${word.replace(/'/g, `'"'"'`)}'`,
    )
    .join(" ");
}
