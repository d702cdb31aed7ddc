import { CircleAlert, Server, X } from "lucide-react";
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
