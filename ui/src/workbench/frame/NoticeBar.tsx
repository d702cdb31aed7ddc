import { useState, type FormEvent } from "react";
import { CircleAlert, KeyRound, Server, X } from "lucide-react";
import { actions, useMessage, useText, useWorkbench } from "../../app/store";

/** The notice bar: errors and short confirmations, one look for both. */
export function NoticeBar() {
  const notice = useMessage(useWorkbench((s) => s.notice));
  if (notice === "") return null;
  return (
    <div className="notice-bar" role="status">
      <CircleAlert size={15} className="notice-icon" aria-hidden />
      <span className="notice-text">{notice}</span>
      <button
        type="button"
        className="notice-close"
        title="Закрыть"
        aria-label="Закрыть"
        onClick={() => actions.frame.setNotice(null)}
      >
        <X size={14} aria-hidden />
      </button>
    </div>
  );
}

/** While the connection to a remote folder's machine is made again; unsaved text stays put. */
export function RemoteBar() {
  const text = useText();
  const remote = useWorkbench((s) => s.remote);
  if (remote === null || remote.connection !== "reconnecting") return null;
  return (
    <div className="notice-bar remote-bar" role="status">
      <Server size={15} className="notice-icon" aria-hidden />
      <span className="notice-text">
        {text("remote.reconnecting")}
        {remote.message !== null && ` (${remote.message})`}
      </span>
    </div>
  );
}

/** What ssh asks while it connects to a remote folder's machine, and the person's answer. */
export function RemoteQuestionBar() {
  const text = useText();
  const question = useWorkbench((s) => s.remoteQuestion);
  const [answer, setAnswer] = useState("");
  if (question === null) return null;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const given = answer;
    setAnswer("");
    void actions.explorer.answerRemoteQuestion(given);
  };
  return (
    <form className="notice-bar remote-question" onSubmit={submit} key={question.id}>
      <KeyRound size={15} className="notice-icon" aria-hidden />
      <label className="remote-question-label">
        <span className="remote-question-title">{text("remote.question")}</span>
        <span className="remote-question-text">{question.text}</span>
        <input
          className="remote-question-input"
          type={question.secret ? "password" : "text"}
          autoComplete="off"
          spellCheck={false}
          autoFocus
          value={answer}
          onChange={(event) => setAnswer(event.target.value)}
        />
      </label>
      <button type="submit" className="remote-question-button">
        {text("git.answer")}
      </button>
      <button
        type="button"
        className="remote-question-button"
        onClick={() => {
          setAnswer("");
          void actions.explorer.answerRemoteQuestion(null);
        }}
      >
        {text("git.cancel")}
      </button>
    </form>
  );
}
