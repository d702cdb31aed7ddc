import "./explorer.css";
import { Braces } from "lucide-react";
import { useMemo } from "react";
import { actions, useText, useWorkbench } from "../../app/store";
import { outlineSymbols } from "../../state/outline";
import { activeDocument } from "../../state/tabs";

/** The sidebar's outline of the active document: one row per declaration, a click jumps to it. */
export function OutlineView() {
  const text = useText();
  const value = useWorkbench((s) => activeDocument(s)?.value ?? "");
  // A language server's symbols, while it gives them for the active document; else the lines'.
  const served = useWorkbench((s) =>
    s.lspOutline !== null && s.lspOutline.documentId === s.activeTabId ? s.lspOutline.rows : null,
  );
  const own = useMemo(() => (served === null ? outlineSymbols(value) : []), [served, value]);
  const symbols = served ?? own.map((symbol) => ({ ...symbol, depth: 0 }));
  if (symbols.length === 0) return <p className="folder-hint">{text("frame.outlineEmpty")}</p>;
  return (
    <div className="outline tree-area">
      {symbols.map((symbol) => (
        <button
          key={`${symbol.line}:${symbol.depth}:${symbol.name}`}
          type="button"
          className="tree-row outline-row"
          data-line={symbol.line}
          style={symbol.depth > 0 ? { paddingLeft: 12 + symbol.depth * 14 } : undefined}
          onClick={() => actions.explorer.goToLine(symbol.line)}
        >
          <Braces size={14} className="tree-file-icon" aria-hidden />
          <span className="tree-name">{symbol.name}</span>
          <span className="outline-line">:{symbol.line}</span>
        </button>
      ))}
    </div>
  );
}
