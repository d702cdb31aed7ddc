import "./devtools.css";
import { CircleCheck, Wrench, X } from "lucide-react";
import { actions, useText, useWorkbench } from "../../app/store";
import { platformTexts } from "../../i18n/platform";
import { isOwnSourceFolder } from "../../state/ownSource";

/** The developer tools panel: the build check of the program's own source folder. */
export function DevToolsPanel() {
  const text = useText();
  const own = useWorkbench((s) => isOwnSourceFolder(s.root));
  const running = useWorkbench((s) => s.commandRunning);
  const close = text("workbench.close");
  return (
    <section className="devtools-panel" aria-labelledby="devtools-title">
      <header className="devtools-header">
        <Wrench size={15} aria-hidden />
        <h3 id="devtools-title" className="devtools-title">
          {text("workbench.devTools")}
        </h3>
        <button
          type="button"
          className="devtools-close"
          title={close}
          aria-label={close}
          onClick={() => actions.devtools.setDevToolsOpen(false)}
        >
          <X size={14} aria-hidden />
        </button>
      </header>
      <p className="devtools-text">{text(own ? "workbench.ownProject" : "workbench.devHint")}</p>
      <button
        type="button"
        className="devtools-check"
        disabled={!own || running}
        onClick={() =>
          void actions.devtools.runBuildCheck(
            platformTexts.buildCommand,
            actions.terminal.runCommand,
          )
        }
      >
        <CircleCheck size={15} aria-hidden />
        {text("workbench.checkProject")}
      </button>
      <p className="devtools-note">{text("workbench.checkExplanation")}</p>
    </section>
  );
}
