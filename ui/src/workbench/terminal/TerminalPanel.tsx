import "./terminal.css";
import { Play, Plus, Square, SquareTerminal, Trash2, X } from "lucide-react";
import { platformTexts } from "../../i18n/platform";
import { useRef } from "react";
import { actions, useText, useWorkbench } from "../../app/store";
import { useTypedKeys } from "../../app/typeAhead";
import { ShellView } from "./ShellView";
import { endShell } from "./shellSessions";

function closeShell(key: number) {
  endShell(key);
  actions.terminalPrograms.forget(key);
  actions.terminal.closeShell(key);
}

/** The terminal panel: title row with the tabs, then the command line or a shell. */
export function TerminalPanel() {
  const text = useText();
  const root = useWorkbench((s) => s.root);
  const shells = useWorkbench((s) => s.shells);
  const view = useWorkbench((s) => s.terminalView);
  const shown = shells.find((shell) => shell.key === view) ?? null;
  const folder = (shown !== null ? shown.root : root) ?? platformTexts.homeFolderLabel;
  return (
    <section className="terminal-panel" aria-label={text("workbench.terminal")}>
      <header className="terminal-title">
        <SquareTerminal size={14} aria-hidden className="terminal-title-icon" />
        <strong>{text("workbench.terminal")}</strong>
        <div className="terminal-tabs" role="tablist" aria-label={text("workbench.terminal")}>
          <button
            type="button"
            role="tab"
            aria-selected={shown === null}
            className="terminal-tab"
            onClick={() => actions.terminal.showTerminalView("commands")}
          >
            {text("terminal.commands")}
          </button>
          {shells.map((shell) => {
            const name = shell.title ?? `${text("terminal.shell")} ${shell.number}`;
            const running = shell.status.state === "running";
            return (
              <span
                key={shell.key}
                className={`terminal-tab terminal-shell-tab${running ? "" : " ended"}`}
                aria-selected={shell.key === view}
                role="tab"
                data-program={shell.program === true ? "" : undefined}
              >
                <button
                  type="button"
                  title={name}
                  onClick={() => actions.terminal.showTerminalView(shell.key)}
                >
                  {name}
                </button>
                {shell.program === true && running && (
                  <button
                    type="button"
                    className="terminal-tab-close terminal-tab-stop"
                    title={text("tasks.stop")}
                    aria-label={`${text("tasks.stop")} ${name}`}
                    onClick={() => void actions.terminalPrograms.stop(shell.key)}
                  >
                    <Square size={10} aria-hidden />
                  </button>
                )}
                <button
                  type="button"
                  className="terminal-tab-close"
                  title={text("workbench.close")}
                  aria-label={`${text("workbench.close")} ${name}`}
                  onClick={() => closeShell(shell.key)}
                >
                  <X size={12} aria-hidden />
                </button>
              </span>
            );
          })}
          <button
            type="button"
            className="terminal-icon-button"
            title={text("terminal.newShell")}
            aria-label={text("terminal.newShell")}
            onClick={() => actions.terminal.openShell()}
          >
            <Plus size={14} aria-hidden />
          </button>
        </div>
        <span className="terminal-folder" title={folder}>
          {folder}
        </span>
        {shown === null && (
          <button
            type="button"
            className="terminal-icon-button"
            title={text("workbench.clear")}
            aria-label={text("workbench.clear")}
            onClick={actions.terminal.clearTerminal}
          >
            <Trash2 size={14} aria-hidden />
          </button>
        )}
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
      {shown !== null ? <ShellView key={shown.key} shell={shown} /> : <CommandLine />}
    </section>
  );
}

/** The one-off commands: their transcript and the command input. */
function CommandLine() {
  const text = useText();
  const output = useWorkbench((s) => s.terminalOutput);
  const input = useWorkbench((s) => s.terminalInput);
  const running = useWorkbench((s) => s.commandRunning);
  const stop = text("terminal.stop");
  const field = useRef<HTMLInputElement>(null);
  useTypedKeys("terminal", field, {
    set: actions.terminal.setTerminalInput,
    enter: () => void actions.terminal.runInput(),
  });
  return (
    <>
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
    </>
  );
}
