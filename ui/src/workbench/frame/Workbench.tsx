import "./frame.css";
import { lazy, Suspense } from "react";
import { X } from "lucide-react";
import { actions, useMessage, useWorkbench } from "../../app/store";
import { HomePage } from "../home";
import { TabStrip } from "../tabs";

// The frame hosts every other view of the workbench.

// The editor bundle loads only when a document is first shown.
const CodeEditor = lazy(() => import("../../editor/CodeEditor"));

function NoticeBar() {
  const notice = useMessage(useWorkbench((s) => s.notice));
  if (notice === "") return null;
  return (
    <div className="notice-bar" role="status">
      <span className="notice-text">{notice}</span>
      <button
        type="button"
        className="notice-close"
        aria-label="×"
        onClick={() => actions.frame.setNotice(null)}
      >
        <X size={14} aria-hidden />
      </button>
    </div>
  );
}

/** The editor area's body: the home tab, or the editor of the active document. */
function EditorHost() {
  const homeVisible = useWorkbench((s) => s.homeVisible);
  const activeId = useWorkbench((s) =>
    s.tabs.some((doc) => doc.id === s.activeTabId) ? s.activeTabId : -1,
  );
  if (homeVisible || activeId === -1) return <HomePage />;
  return (
    <Suspense fallback={<div className="code-editor" />}>
      <CodeEditor key={activeId} documentId={activeId} />
    </Suspense>
  );
}

export function Workbench() {
  const theme = useWorkbench((s) => s.theme);
  const compact = useWorkbench((s) => s.compactMode);
  return (
    <div className={`workbench theme-${theme}${compact ? " compact" : ""}`}>
      <main className="editor-area">
        <TabStrip />
        <NoticeBar />
        <div className="editor-body">
          <EditorHost />
        </div>
      </main>
    </div>
  );
}
