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
  const symbols = useMemo(() => outlineSymbols(value), [value]);
  if (symbols.length === 0) return <p className="folder-hint">{text("frame.outlineEmpty")}</p>;
  return (
    <div className="outline tree-area">
      {symbols.map((symbol) => (
        <button
          key={symbol.line}
          type="button"
          className="tree-row outline-row"
          data-line={symbol.line}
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
