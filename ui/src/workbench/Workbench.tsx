import { lazy, Suspense } from "react";
import { FileText, Home, Plus, X } from "lucide-react";
import { text } from "../i18n/workbench";
import { welcomeTexts } from "../i18n/welcome";
import { isModified } from "../state/documents";
import { actions, useWorkbench } from "./app";
import { HomePage } from "./HomePage";

// The editor bundle loads only when a document is first shown.
const CodeEditor = lazy(() => import("../editor/CodeEditor"));

function TabStrip() {
  const tabs = useWorkbench((s) => s.tabs);
  const activeTabId = useWorkbench((s) => s.activeTabId);
  const homeVisible = useWorkbench((s) => s.homeVisible);
  const locale = useWorkbench((s) => s.locale);
  return (
    <div className="tab-strip" role="tablist">
      <button
        type="button"
        role="tab"
        aria-selected={homeVisible}
        className={`tab home-tab${homeVisible ? " active" : ""}`}
        onClick={actions.showHome}
      >
        <Home size={14} aria-hidden />
        <span className="tab-name">{welcomeTexts[locale].tab}</span>
      </button>
      {tabs.map((doc) => {
        const active = !homeVisible && doc.id === activeTabId;
        return (
          <div
            key={doc.id}
            role="tab"
            aria-selected={active}
            className={`tab document-tab${active ? " active" : ""}`}
            data-document-id={doc.id}
            onClick={() => actions.activateDocument(doc.id)}
          >
            <FileText size={14} aria-hidden />
            <span className="tab-name">{doc.name}</span>
            {isModified(doc) && <span className="modified-dot" aria-hidden />}
            <button
              type="button"
              className="tab-close"
              title={text(locale, "close")}
              aria-label={text(locale, "close")}
              onClick={(event) => {
                event.stopPropagation();
                actions.closeDocument(doc.id);
              }}
            >
              <X size={13} aria-hidden />
            </button>
          </div>
        );
      })}
      <button
        type="button"
        className="tab-new"
        title={text(locale, "newFile")}
        aria-label={text(locale, "newFile")}
        onClick={actions.newDocument}
      >
        <Plus size={15} aria-hidden />
      </button>
    </div>
  );
}

function NoticeBar() {
  const notice = useWorkbench((s) => s.notice);
  if (notice === "") return null;
  return (
    <div className="notice-bar" role="status">
      <span className="notice-text">{notice}</span>
      <button
        type="button"
        className="notice-close"
        aria-label="×"
        onClick={() => actions.setNotice("")}
      >
        <X size={14} aria-hidden />
      </button>
    </div>
  );
}

function EditorBody() {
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
          <EditorBody />
        </div>
      </main>
    </div>
  );
}
