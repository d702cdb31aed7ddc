import "./frame.css";
import { lazy, Suspense } from "react";
import { X } from "lucide-react";
import { actions, useMessage, useWorkbench } from "../../app/store";
import { HomePage } from "../home";
import { ExplorerView } from "../explorer";
import { StatusBar, useShortcutsAndDiagnostics } from "../statusbar";
import { TabStrip } from "../tabs";
import {
  AccountPanel,
  AssistantDrawer,
  DevToolsPanel,
  GitPanel,
  OutlineView,
  Palette,
  PluginsPanel,
  ProblemsPanel,
  SearchView,
  SettingsDialog,
  Slot,
  SnippetsPanel,
  TerminalPanel,
} from "./slots";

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

/** The sidebar's current view. */
function SidebarContent() {
  const view = useWorkbench((s) => s.sidebarView);
  switch (view) {
    case "files":
      return <ExplorerView />;
    case "search":
      return <SearchView />;
    case "outline":
      return <OutlineView />;
    case "plugins":
      return <PluginsPanel />;
    case "git":
      return <GitPanel />;
    case "bookmarks":
    case "snippets":
    case "dashboard":
      return <SnippetsPanel view={view} />;
  }
}

export function Workbench() {
  useShortcutsAndDiagnostics();
  const theme = useWorkbench((s) => s.theme);
  const compact = useWorkbench((s) => s.compactMode);
  const sidebar = useWorkbench((s) => s.sidebar && !s.zenMode);
  const terminalOpen = useWorkbench((s) => s.terminalOpen);
  const problemsOpen = useWorkbench((s) => s.problemsOpen);
  const aiOpen = useWorkbench((s) => s.aiOpen);
  const paletteOpen = useWorkbench((s) => s.paletteMode !== null);
  const settingsOpen = useWorkbench((s) => s.settingsOpen);
  const devToolsOpen = useWorkbench((s) => s.devToolsOpen);
  return (
    <div className={`workbench theme-${theme}${compact ? " compact" : ""}`}>
      <div className="workbench-body">
        {sidebar && (
          <aside className="sidebar">
            <Slot>
              <SidebarContent />
            </Slot>
          </aside>
        )}
        <main className="editor-area">
          <TabStrip />
          <div className="editor-body">
            <EditorHost />
          </div>
          <Slot>
            {terminalOpen && <TerminalPanel />}
            {problemsOpen && <ProblemsPanel />}
          </Slot>
          <NoticeBar />
        </main>
        <Slot>{aiOpen && <AssistantDrawer />}</Slot>
      </div>
      <StatusBar />
      <Slot>
        {paletteOpen && <Palette />}
        {settingsOpen && (
          <SettingsDialog
            accountPage={
              <Slot>
                <AccountPanel />
              </Slot>
            }
          />
        )}
        {devToolsOpen && <DevToolsPanel />}
      </Slot>
    </div>
  );
}
