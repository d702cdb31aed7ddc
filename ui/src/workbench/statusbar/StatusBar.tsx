import "./statusbar.css";
import { Activity, Braces, Code2 } from "lucide-react";
import { actions, useMessage, useText, useWorkbench } from "../../app/store";
import { serverStatusItem } from "../../state/languageServers";
import { statusTexts } from "../../state/statusbar";

/** The strip along the bottom of the window. */
export function StatusBar() {
  const text = useText();
  const zenMode = useWorkbench((s) => s.zenMode);
  const tabs = useWorkbench((s) => s.tabs);
  const activeTabId = useWorkbench((s) => s.activeTabId);
  const cursorPosition = useWorkbench((s) => s.cursorPosition);
  const problems = useWorkbench((s) => s.problems);
  const problemsOpen = useWorkbench((s) => s.problemsOpen);
  const tabSize = useWorkbench((s) => s.tabSize);
  const lspServers = useWorkbench((s) => s.lspServers);
  const lspStatus = useWorkbench((s) => s.lspStatus);
  const server = serverStatusItem({ tabs, activeTabId, lspServers, lspStatus });
  const serverTooltip = useMessage(server?.tooltip ?? null);
  if (zenMode) return null;
  const texts = statusTexts({ tabs, activeTabId, cursorPosition, problems, tabSize }, text);
  return (
    <footer className="status-bar">
      <span className="status-brand">
        <Code2 size={14} aria-hidden />
        Veltrane Studio
      </span>
      <span className="status-items">
        <span className="status-language">{texts.language}</span>
        <span className="status-position">{texts.position}</span>
        {server !== null && (
          <span
            className="status-server"
            data-tone={server.tone}
            title={serverTooltip}
            aria-label={serverTooltip}
          >
            <Braces size={12} aria-hidden />
            <span className="status-server-label">{server.label}</span>
          </span>
        )}
        <span className="status-encoding">{texts.encoding}</span>
        <span className="status-indentation">{texts.indentation}</span>
        <button
          type="button"
          className="status-problems"
          aria-pressed={problemsOpen}
          onClick={actions.statusbar.toggleProblems}
        >
          <Activity size={13} aria-hidden />
          {texts.problems}
        </button>
        <span className="status-theme">{texts.theme}</span>
        <span className="status-version">{texts.version}</span>
      </span>
    </footer>
  );
}
