import { CircleAlert, X } from "lucide-react";
import { actions, useMessage, useWorkbench } from "../../app/store";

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
