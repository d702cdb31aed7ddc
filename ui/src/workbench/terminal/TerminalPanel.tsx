import "./terminal.css";
import { Play, Square, SquareTerminal, Trash2, X } from "lucide-react";
import { platformTexts } from "../../i18n/platform";
import { useRef } from "react";
import { actions, useText, useWorkbench } from "../../app/store";
import { useTypedKeys } from "../../app/typeAhead";

/** The terminal panel: title row, transcript and the command input. */
export function TerminalPanel() {
  const text = useText();
  const root = useWorkbench((s) => s.root);
  const output = useWorkbench((s) => s.terminalOutput);
  const input = useWorkbench((s) => s.terminalInput);
  const running = useWorkbench((s) => s.commandRunning);
  const folder = root ?? platformTexts.homeFolderLabel;
  const stop = text("terminal.stop");
  const field = useRef<HTMLInputElement>(null);
  useTypedKeys("terminal", field, {
    set: actions.terminal.setTerminalInput,
    enter: () => void actions.terminal.runInput(),
  });
  return (
    <section className="terminal-panel" aria-label={text("workbench.terminal")}>
      <header className="terminal-title">
        <SquareTerminal size={14} aria-hidden className="terminal-title-icon" />
        <strong>{text("workbench.terminal")}</strong>
        <span className="terminal-folder" title={folder}>
          {folder}
        </span>
        <button
          type="button"
          className="terminal-icon-button"
          title={text("workbench.clear")}
          aria-label={text("workbench.clear")}
          onClick={actions.terminal.clearTerminal}
        >
          <Trash2 size={14} aria-hidden />
        </button>
        <button
          type="button"
          className="terminal-icon-button"
          title={text("workbench.close")}
          aria-label={text("workbench.close")}
          onClick={() => actions.terminal.setTerminalOpen(false)}
        >
          <X size={14} aria-hidden />
        </button>
      </header>
      <pre className="terminal-output" tabIndex={0}>
        {output}
      </pre>
      <div className="terminal-input-row">
        <span className="terminal-sign" aria-hidden>
          &gt;
        </span>
        <input
          ref={field}
          className="terminal-input"
          type="text"
          spellCheck={false}
          autoComplete="off"
          value={input}
          disabled={running}
          placeholder={platformTexts.terminalPlaceholder}
          aria-label={text("workbench.terminal")}
          onChange={(event) => actions.terminal.setTerminalInput(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              void actions.terminal.runInput();
            } else if (event.key === "ArrowUp") {
              event.preventDefault();
              actions.terminal.historyUp();
            } else if (event.key === "ArrowDown") {
              event.preventDefault();
              actions.terminal.historyDown();
            }
          }}
        />
        {running ? (
          <button
            type="button"
            className="terminal-run terminal-stop"
            title={stop}
            onClick={() => void actions.terminal.stopCommand()}
          >
            <Square size={12} aria-hidden />
            <span>{stop}</span>
          </button>
        ) : (
          <button
            type="button"
            className="terminal-run"
            disabled={input.trim() === ""}
            onClick={() => void actions.terminal.runInput()}
          >
            <Play size={12} aria-hidden />
            <span>{text("workbench.run")}</span>
          </button>
        )}
      </div>
    </section>
  );
}
