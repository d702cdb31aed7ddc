import "./git.css";
import { useState } from "react";
import { ChevronDown, ChevronRight, FileDiff, GitBranch, RefreshCw } from "lucide-react";
import { actions, useText, useWorkbench } from "../../app/store";
import type { GitFileEntry } from "../../services/records";
import { canCommit, COMMIT_MESSAGE_MAX } from "../../state/gitCommit";
import { gitFileRows } from "../../state/gitFolders";
import { fillIn } from "../../state/gitWork";
import { GitHistoryList, GitStashes, GitSync } from "./GitWork";
import { ConflictGroup } from "./ConflictGroup";

// The Git view of the sidebar. Everything from Git (paths, status codes, diffs, log lines) is drawn
// as text nodes, never as markup.

function FileRow({ entry, busy, shown }: { entry: GitFileEntry; busy: boolean; shown?: string }) {
  const label = entry.staged ? "Убрать из индекса" : "Добавить в индекс";
  const text = useText();
  const root = useWorkbench((s) => s.root);
  return (
    <li className="git-file" data-path={entry.path}>
      <span className="git-status">{entry.status}</span>
      <button
        type="button"
        className="git-path"
        title={entry.path}
        onClick={() => void actions.git.showDiff(entry.path, entry.staged)}
      >
        {shown ?? entry.path}
      </button>
      {root !== null && !/[?U]/.test(entry.status) && !entry.path.endsWith("/") && (
        <button
          type="button"
          className="git-compare"
          title={text("changes.compare")}
          aria-label={text("changes.compare")}
          onClick={() => actions.gitDiffTabs.openDiff(`${root}/${entry.path}`, entry.staged)}
        >
          <FileDiff size={13} aria-hidden />
        </button>
      )}
      <button
        type="button"
        className="git-toggle"
        title={label}
        aria-label={label}
        disabled={busy}
        onClick={() => void actions.git.stageFile(entry.path, !entry.staged)}
      >
        {entry.staged ? "\u2212" : "+"}
      </button>
    </li>
  );
}

/** A folder of new files as one row; its files are listed when it is opened. */
function FolderRow({
  path,
  entries,
  busy,
}: {
  path: string;
  entries: GitFileEntry[];
  busy: boolean;
}) {
  const [open, setOpen] = useState(false);
  const text = useText();
  const toggleLabel = text(open ? "git.hideFolderFiles" : "git.showFolderFiles");
  const Chevron = open ? ChevronDown : ChevronRight;
  return (
    <li className="git-folder" data-path={path}>
      <div className="git-file">
        <span className="git-status">??</span>
        <button
          type="button"
          className="git-path git-folder-toggle"
          title={toggleLabel}
          aria-expanded={open}
          onClick={() => setOpen(!open)}
        >
          <Chevron size={12} aria-hidden />
          <span className="git-folder-name">{path}</span>
          <span
            className="git-folder-count"
            title={fillIn(text("git.newFolderFiles"), { count: String(entries.length) })}
          >
            {entries.length}
          </span>
        </button>
        <button
          type="button"
          className="git-toggle"
          title="Добавить в индекс"
          aria-label="Добавить в индекс"
          disabled={busy}
          onClick={() => void actions.git.stageFile(path, true)}
        >
          +
        </button>
      </div>
      {open && (
        <ul className="git-files git-folder-files">
          {entries.map((entry) => (
            <FileRow
              key={entry.path}
              entry={entry}
              busy={busy}
              shown={entry.path.startsWith(path) ? entry.path.slice(path.length) : entry.path}
            />
          ))}
        </ul>
      )}
    </li>
  );
}

function Overview() {
  const overview = useWorkbench((s) => s.gitOverview);
  const busy = useWorkbench((s) => s.gitBusy);
  const diff = useWorkbench((s) => s.gitDiff);
  const message = useWorkbench((s) => s.commitMessage);
  const commitEnabled = useWorkbench(canCommit);
  if (overview === null) return null;
  return (
    <>
      <p className="git-count">Изменений: {overview.files.length}</p>
      <ul className="git-files">
        {gitFileRows(overview.files, overview.newFolders ?? []).map((row, index) =>
          row.kind === "file" ? (
            <FileRow key={`${index}:${row.entry.path}`} entry={row.entry} busy={busy} />
          ) : (
            <FolderRow
              key={`${index}:${row.path}`}
              path={row.path}
              entries={row.entries}
              busy={busy}
            />
          ),
        )}
      </ul>
      <h3 className="git-section">Коммит</h3>
      <textarea
        className="git-message"
        rows={2}
        maxLength={COMMIT_MESSAGE_MAX}
        placeholder="Сообщение коммита…"
        aria-label="Сообщение коммита…"
        value={message}
        onChange={(event) => actions.git.setCommitMessage(event.target.value)}
      />
      <button
        type="button"
        className="git-commit"
        disabled={!commitEnabled}
        onClick={() => void actions.git.commitStaged()}
      >
        Создать коммит
      </button>
      <div className="git-diff-buttons">
        <button type="button" onClick={() => void actions.git.showDiff()}>
          Рабочие изменения
        </button>
        <button type="button" onClick={() => void actions.git.showDiff(undefined, true)}>
          Индекс Git
        </button>
      </div>
      {diff !== "" && (
        <pre className="git-diff" tabIndex={0}>
          {diff}
        </pre>
      )}
      <h3 className="git-section">Последние коммиты</h3>
      <ul className="git-log">
        {overview.log.map((line, index) => (
          <li key={index}>{line}</li>
        ))}
      </ul>
    </>
  );
}

export function GitPanel() {
  const branch = useWorkbench((s) => s.gitOverview?.branch ?? "");
  const root = useWorkbench((s) => s.root);
  const error = useWorkbench((s) => s.gitError);
  const busy = useWorkbench((s) => s.gitBusy);
  return (
    <section className="git-panel">
      <div className="git-title">
        <h2>
          <GitBranch size={14} aria-hidden />
          <span className="git-branch">
            {" Git · "}
            {branch === "" ? "нет ветки" : branch}
          </span>
        </h2>
        <button
          type="button"
          className="git-refresh"
          title="Обновить"
          aria-label="Обновить"
          onClick={() => void actions.git.refreshGit()}
        >
          <RefreshCw size={14} aria-hidden />
        </button>
      </div>
      {root === null && <p className="git-hint">Сначала открой папку с Git-репозиторием.</p>}
      {error !== "" && (
        <div className="git-error" role="alert">
          {error}
        </div>
      )}
      {busy && <p className="git-busy">Обновление…</p>}
      {root !== null && <GitSync />}
      <GitHistoryList />
      <ConflictGroup />
      <Overview />
      {root !== null && <GitStashes />}
    </section>
  );
}
