import "./debug.css";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { Bug, Trash2, X } from "lucide-react";
import { actions, useText, useWorkbench } from "../../app/store";

// The debug console: the program's output and the adapter's words, and an input that evaluates
// an expression in the selected frame.

export function DebugConsole() {
  const text = useText();
  const lines = useWorkbench((s) => s.debugConsole);
  const [draft, setDraft] = useState("");
  const [history, setHistory] = useState<string[]>([]);
  const [back, setBack] = useState(0);
  const output = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = output.current;
    if (element !== null) element.scrollTop = element.scrollHeight;
  }, [lines]);
  const onKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter" && draft.trim() !== "") {
      void actions.debug.evaluate(draft);
      setHistory([...history, draft]);
      setBack(0);
      setDraft("");
    } else if (event.key === "ArrowUp" && history.length > back) {
      event.preventDefault();
      setDraft(history[history.length - 1 - back]);
      setBack(back + 1);
    } else if (event.key === "ArrowDown" && back > 0) {
      event.preventDefault();
      setBack(back - 1);
      setDraft(back - 1 === 0 ? "" : history[history.length - back + 1]);
    }
  };
  return (
    <section className="debug-console" aria-label={text("debug.console")}>
      <header className="debug-console-title">
        <Bug size={14} aria-hidden className="debug-console-icon" />
        <strong>{text("debug.console")}</strong>
        <span className="debug-console-spacer" />
        <button
          type="button"
          className="debug-icon"
          title={text("debug.clearConsole")}
          aria-label={text("debug.clearConsole")}
          onClick={actions.debug.clearConsole}
        >
          <Trash2 size={13} aria-hidden />
        </button>
        <button
          type="button"
          className="debug-icon"
          title={text("debug.closeConsole")}
          aria-label={text("debug.closeConsole")}
          onClick={actions.debug.toggleConsole}
        >
          <X size={13} aria-hidden />
        </button>
      </header>
      <div className="debug-console-output" ref={output} role="log">
        {lines.map((line, index) => (
          <span key={index} className={`debug-console-line debug-console-${line.category}`}>
            {line.text}
          </span>
        ))}
      </div>
      <input
        className="debug-console-input"
        value={draft}
        placeholder={text("debug.consoleInput")}
        aria-label={text("debug.consoleInput")}
        onChange={(event) => setDraft(event.target.value)}
        onKeyDown={onKey}
      />
    </section>
  );
}
