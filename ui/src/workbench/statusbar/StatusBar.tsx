import "./statusbar.css";
import { Activity, ArrowDown, ArrowUp, Braces, Code2, GitBranch, Server } from "lucide-react";
import { commands } from "../../app/commands";
import { actions, useMessage, useText, useWorkbench } from "../../app/store";
import { branchStatus } from "../../state/gitBranches";
import { fillIn } from "../../state/gitWork";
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
  const taskProblemCount = useWorkbench((s) => s.taskProblems.length);
  const problemsOpen = useWorkbench((s) => s.problemsOpen);
  const tabSize = useWorkbench((s) => s.tabSize);
  const lspServers = useWorkbench((s) => s.lspServers);
  const lspStatus = useWorkbench((s) => s.lspStatus);
  const server = serverStatusItem({ tabs, activeTabId, lspServers, lspStatus });
  const serverTooltip = useMessage(server?.tooltip ?? null);
  const branch = branchStatus(useWorkbench((s) => s.gitOverview));
  const remote = useWorkbench((s) => s.remote);
  if (zenMode) return null;
  const texts = statusTexts(
    { tabs, activeTabId, cursorPosition, problems, tabSize, taskProblemCount },
    text,
  );
  return (
    <footer className="status-bar">
      <span className="status-brand">
        <Code2 size={14} aria-hidden />
        Veltrane Studio
      </span>
      <span className="status-items">
        {remote !== null && (
          <span
            className={`status-remote${remote.connection === "reconnecting" ? " lost" : ""}`}
            title={`${text("remote.statusTitle")}: ${remote.uri}`}
          >
            <Server size={12} aria-hidden />
            <span className="status-remote-label">{remote.label}</span>
          </span>
        )}
        {branch !== null && (
          <button
            type="button"
            className="status-branch"
            title={
              branch.upstream === ""
                ? text("git.switchBranch")
                : fillIn(text("git.syncTitle"), {
                    branch: branch.label,
                    ahead: branch.ahead,
                    behind: branch.behind,
                    upstream: branch.upstream,
                  })
            }
            onClick={() => commands.gitSwitchBranch.run()}
          >
            <GitBranch size={12} aria-hidden />
            <span className="status-branch-name">
              {branch.detached ? `${text("git.detached")} ${branch.label}` : branch.label}
            </span>
            {branch.upstream !== "" && (
              <span className="status-sync">
                <ArrowUp size={11} aria-hidden />
                {branch.ahead}
                <ArrowDown size={11} aria-hidden />
                {branch.behind}
              </span>
            )}
          </button>
        )}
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
