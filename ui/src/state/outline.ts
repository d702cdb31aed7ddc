// The outline of a document: the names it declares, line by line.

/** What one line of text declares: a function, class, type... or a const/let binding. */
const DECLARATION =
  /^\s*(?:export\s+)?(?:async\s+)?(?:function|class|interface|type|def|struct|enum|trait|fn)\s+([A-Za-z0-9_$]+)/;
const BINDING = /^\s*(?:export\s+)?(?:const|let)\s+([A-Za-z0-9_$]+)\s*=/;

export const OUTLINE_MAX = 120;

export interface OutlineSymbol {
  name: string;
  /** 1-based line of the document. */
  line: number;
}

/** The outline of a text: at most one symbol per line, the first 120. */
export function outlineSymbols(text: string): OutlineSymbol[] {
  const symbols: OutlineSymbol[] = [];
  const lines = text.split("\n");
  for (let index = 0; index < lines.length && symbols.length < OUTLINE_MAX; index++) {
    const match = DECLARATION.exec(lines[index]) ?? BINDING.exec(lines[index]);
    if (match !== null) symbols.push({ name: match[1], line: index + 1 });
  }
  return symbols;
}
