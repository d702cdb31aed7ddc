import { isObject, isRange, toEditorRange, type EditorRange } from "./lspConvert";

// A document's symbols from its server, and the outline drawn from them.

// ---- Symbols -----------------------------------------------------------------------------------

export interface SymbolEntry {
  name: string;
  detail: string;
  /** LSP SymbolKind (1 file … 26 type parameter); the editor's kind is one less. */
  kind: number;
  range: EditorRange;
  selectionRange: EditorRange;
  children: SymbolEntry[];
}

/** documentSymbol's answer (DocumentSymbol trees, or flat SymbolInformation) as trees. */
export function documentSymbolsOf(answer: unknown): SymbolEntry[] {
  if (!Array.isArray(answer)) return [];
  const entries: SymbolEntry[] = [];
  for (const item of answer) {
    if (!isObject(item) || typeof item.name !== "string") continue;
    const kind = typeof item.kind === "number" ? item.kind : 13;
    if (isRange(item.range)) {
      const range = toEditorRange(item.range);
      entries.push({
        name: item.name,
        detail: typeof item.detail === "string" ? item.detail : "",
        kind,
        range,
        selectionRange: isRange(item.selectionRange) ? toEditorRange(item.selectionRange) : range,
        children: documentSymbolsOf(item.children),
      });
    } else if (isObject(item.location) && isRange(item.location.range)) {
      const range = toEditorRange(item.location.range);
      entries.push({
        name: item.name,
        detail: typeof item.containerName === "string" ? item.containerName : "",
        kind,
        range,
        selectionRange: range,
        children: [],
      });
    }
  }
  return entries;
}

export interface OutlineEntry {
  name: string;
  /** 1-based. */
  line: number;
  /** How deep in the tree: 0 at the top. */
  depth: number;
  kind: number;
}

/** The symbol trees as the outline lists them: depth first, in line order, at most `limit`. */
export function outlineOf(symbols: readonly SymbolEntry[], limit: number): OutlineEntry[] {
  const rows: OutlineEntry[] = [];
  const walk = (list: readonly SymbolEntry[], depth: number) => {
    const sorted = [...list].sort(
      (a, b) => a.selectionRange.startLineNumber - b.selectionRange.startLineNumber,
    );
    for (const symbol of sorted) {
      if (rows.length >= limit) return;
      rows.push({
        name: symbol.name,
        line: symbol.selectionRange.startLineNumber,
        depth,
        kind: symbol.kind,
      });
      walk(symbol.children, depth + 1);
    }
  };
  walk(symbols, 0);
  return rows;
}
