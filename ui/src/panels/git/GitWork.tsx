import { useState, type FormEvent } from "react";
import { ArrowDown, ArrowUp, ChevronDown, ChevronRight, GitBranch, History, X } from "lucide-react";
import { commands } from "../../app/commands";
import { actions, useText, useWorkbench } from "../../app/store";
import { branchStatus, relativeDate } from "../../state/gitBranches";
import { fillIn } from "../../state/gitWork";

// The Git view's parts for the day's work: the branch and its remote, the question Git asks,
// Git's refusal to switch, stashes and history. Every text from Git is drawn as a text node.

/** The branch, ahead and behind, and fetch, pull and push with Git's progress while it runs. */
export function GitSync() {
  const text = useText();
  const overview = useWorkbench((s) => s.gitOverview);
  const remote = useWorkbench((s) => s.gitRemote);
  const rejected = useWorkbench((s) => s.gitPushRejected);
  const autoFetch = useWorkbench((s) => s.gitAutoFetch);
  const branch = branchStatus(overview);
  const running = remote !== null && !remote.quiet;
  return (
    <>
      <div className="git-sync">
        <button
          type="button"
          className="git-branch-button"
          title={text("git.switchBranch")}
          onClick={() => commands.gitSwitchBranch.run()}
        >
          <GitBranch size={13} aria-hidden />
          <span>{branch === null ? "—" : branch.label}</span>
        </button>
        {branch !== null && branch.upstream !== "" && (
          <span
            className="git-ahead-behind"
            title={fillIn(text("git.syncTitle"), {
              branch: branch.label,
              ahead: branch.ahead,
              behind: branch.behind,
              upstream: branch.upstream,
            })}
          >
            <ArrowUp size={11} aria-hidden />
            {branch.ahead}
            <ArrowDown size={11} aria-hidden />
            {branch.behind}
          </span>
        )}
      </div>
      <div className="git-remote-buttons">
        <button
          type="button"
          title={text("git.cmdFetch")}
          disabled={remote !== null}
          onClick={() => void actions.gitRemote.fetch()}
        >
          {text("git.fetch")}
        </button>
        <button
          type="button"
          title={text("git.cmdPull")}
          disabled={remote !== null}
          onClick={() => void actions.gitRemote.pull()}
        >
          {text("git.pull")}
        </button>
        <button
          type="button"
          title={text("git.cmdPush")}
          disabled={remote !== null}
          onClick={() => void actions.gitRemote.push()}
        >
          {text("git.push")}
        </button>
      </div>
      <label className="git-auto-fetch">
        <input
          type="checkbox"
          checked={autoFetch}
          onChange={(event) => actions.gitRemote.setAutoFetch(event.target.checked)}
        />
        {text("git.autoFetch")}
      </label>
      {running && (
        <div className="git-progress" role="status">
          <span className="git-progress-text">
            {remote.progress === ""
              ? fillIn(text("git.running"), { operation: remote.operation })
              : remote.progress}
          </span>
          <button type="button" onClick={() => void actions.gitRemote.stop()}>
            {text("git.stop")}
          </button>
        </div>
      )}
      {rejected && (
        <div className="git-choice" role="alert">
          <p>{text("git.rejectedPush")}</p>
          <div className="git-choice-buttons">
            <button type="button" onClick={() => void actions.gitRemote.pull()}>
              {text("git.pull")}
            </button>
          </div>
        </div>
      )}
      <GitQuestionBox />
      <SwitchRefusalBox />
    </>
  );
}

/** Git's question (a password, a user name, a host key) and the person's answer. */
function GitQuestionBox() {
  const text = useText();
  const question = useWorkbench((s) => s.gitQuestion);
  const [answer, setAnswer] = useState("");
  if (question === null) return null;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const given = answer;
    setAnswer("");
    void actions.gitRemote.answer(given);
  };
  return (
    <form className="git-question" onSubmit={submit} key={question.id}>
      <label>
        <span className="git-question-title">{text("git.question")}</span>
        <span className="git-question-text">{question.text}</span>
        <input
          className="git-question-input"
          type={question.secret ? "password" : "text"}
          autoComplete="off"
          spellCheck={false}
          autoFocus
          value={answer}
          onChange={(event) => setAnswer(event.target.value)}
        />
      </label>
      <div className="git-choice-buttons">
        <button type="submit">{text("git.answer")}</button>
        <button
          type="button"
          onClick={() => {
            setAnswer("");
            void actions.gitRemote.answer(null);
          }}
        >
          {text("git.cancel")}
        </button>
      </div>
    </form>
  );
}

/** Git would not switch because of local changes: stash and switch, or stay. */
function SwitchRefusalBox() {
  const text = useText();
  const refusal = useWorkbench((s) => s.switchRefusal);
  if (refusal === null) return null;
  return (
    <div className="git-choice" role="alert">
      <p>{text("git.overwriteRefusal")}</p>
      <pre className="git-choice-detail">{refusal.text}</pre>
      <div className="git-choice-buttons">
        <button type="button" onClick={() => void actions.gitWork.stashAndSwitch()}>
          {text("git.stashAndSwitch")}
        </button>
        <button type="button" onClick={actions.gitWork.stay}>
          {text("git.stay")}
        </button>
      </div>
    </div>
  );
}

/** Stash the changes, and the list of stashes to apply, pop or drop. */
export function GitStashes() {
  const text = useText();
  const stashes = useWorkbench((s) => s.gitStashes);
  const busy = useWorkbench((s) => s.gitBusy);
  const locale = useWorkbench((s) => s.locale);
  const [message, setMessage] = useState("");
  const [untracked, setUntracked] = useState(false);
  const [open, setOpen] = useState(false);
  const now = Date.now();
  return (
    <section className="git-stashes">
      <button
        type="button"
        className="git-section git-stashes-toggle"
        aria-expanded={open}
        onClick={() => {
          if (!open) void actions.gitWork.loadStashes();
          setOpen(!open);
        }}
      >
        {open ? <ChevronDown size={12} aria-hidden /> : <ChevronRight size={12} aria-hidden />}
        {text("git.stashes")}
      </button>
      {open && (
        <>
          <form
            className="git-stash-form"
            onSubmit={(event) => {
              event.preventDefault();
              void actions.gitWork.stashChanges(message, untracked).then(() => setMessage(""));
            }}
          >
            <input
              className="git-stash-message"
              placeholder={text("git.stashMessage")}
              aria-label={text("git.stashMessage")}
              value={message}
              onChange={(event) => setMessage(event.target.value)}
            />
            <label className="git-stash-untracked">
              <input
                type="checkbox"
                checked={untracked}
                onChange={(event) => setUntracked(event.target.checked)}
              />
              {text("git.stashUntracked")}
            </label>
            <button type="submit" disabled={busy}>
              {text("git.stash")}
            </button>
          </form>
          {stashes.length === 0 ? (
            <p className="git-hint">{text("git.noStashes")}</p>
          ) : (
            <ul className="git-stash-list">
              {stashes.map((stash) => (
                <li key={stash.index} className="git-stash">
                  <span className="git-stash-name" title={stash.message}>
                    {stash.message}
                  </span>
                  <span className="git-stash-date">{relativeDate(stash.date, now, locale)}</span>
                  <span className="git-stash-actions">
                    <button
                      type="button"
                      onClick={() => void actions.gitWork.stashAction(stash.index, "apply")}
                    >
                      {text("git.apply")}
                    </button>
                    <button
                      type="button"
                      onClick={() => void actions.gitWork.stashAction(stash.index, "pop")}
                    >
                      {text("git.pop")}
                    </button>
                    <button
                      type="button"
                      onClick={() => void actions.gitWork.stashAction(stash.index, "drop")}
                    >
                      {text("git.drop")}
                    </button>
                  </span>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
    </section>
  );
}

/** The log of the branch or of a file; a commit's diff goes to the diff box. */
export function GitHistoryList() {
  const text = useText();
  const history = useWorkbench((s) => s.gitHistory);
  const locale = useWorkbench((s) => s.locale);
  if (history === null) return null;
  const now = Date.now();
  return (
    <section className="git-history">
      <div className="git-history-title">
        <History size={13} aria-hidden />
        <h3 className="git-section">
          {history.path === null
            ? text("git.branchHistory")
            : `${text("git.history")} · ${history.path.slice(history.path.lastIndexOf("/") + 1)}`}
        </h3>
        <button
          type="button"
          className="git-history-close"
          title={text("git.cancel")}
          aria-label={text("git.cancel")}
          onClick={actions.gitWork.closeHistory}
        >
          <X size={13} aria-hidden />
        </button>
      </div>
      <ul className="git-history-list">
        {history.commits.map((commit) => (
          <li key={commit.hash} className="git-commit-entry">
            <button
              type="button"
              className="git-commit-open"
              title={`${commit.hash}\n${commit.author}`}
              onClick={() => void actions.gitWork.showCommit(commit)}
            >
              <span className="git-commit-subject">{commit.subject}</span>
              <span className="git-commit-meta">
                {commit.shortHash} · {commit.author} · {relativeDate(commit.date, now, locale)}
              </span>
            </button>
            {history.path !== null && commit.path !== "" && (
              <button
                type="button"
                className="git-commit-file"
                title={text("git.openAtCommit")}
                aria-label={text("git.openAtCommit")}
                onClick={() => void actions.gitWork.openAtCommit(commit)}
              >
                {"{ }"}
              </button>
            )}
          </li>
        ))}
      </ul>
    </section>
  );
}
