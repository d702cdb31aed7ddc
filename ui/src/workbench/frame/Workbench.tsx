import "./frame.css";
import { Suspense, useState, type MouseEvent } from "react";
import { PanelLeftClose } from "lucide-react";
import { actions, store, useText, useWorkbench } from "../../app/store";
import type { TextKey } from "../../i18n/texts";
import { folderLabel } from "../../state/remote";
import type { SidebarView } from "../../state/frame";
import { activeDocument } from "../../state/tabs";
import { TopBar } from "./TopBar";
import { HomePage } from "../home";
import { StatusBar, useShortcutsAndDiagnostics } from "../statusbar";
import { TabStrip } from "../tabs";
import {
  AccountPanel,
  AssistantDrawer,
  DebugConsole,
  DevToolsPanel,
  ExplorerView,
  GitPanel,
  OutlineView,
  Palette,
  PluginsPanel,
  ProblemsPanel,
  RunDebugView,
  SearchView,
  SettingsDialog,
  lazyNamed,
  preloadInIdleTime,
  Slot,
  SnippetsPanel,
  TerminalPanel,
} from "./slots";

// The frame hosts every other view of the workbench.

// The editor bundle loads only when a document is first shown, and with it the bars around it.
const CodeEditor = lazyNamed<{ documentId: number; focusedBefore: Element | null }>(
  () => import("../../editor/CodeEditor"),
  "default",
);
const GitDiffView = lazyNamed<{ tabId: number }>(
  () => import("../../editor/GitDiffView"),
  "default",
);
const EditorToolbar = lazyNamed(() => import("./EditorBars"), "EditorToolbar");
const PathBar = lazyNamed(() => import("./EditorBars"), "PathBar");
const DiskBar = lazyNamed(() => import("./EditorBars"), "DiskBar");
const StatsStrip = lazyNamed(() => import("./EditorBars"), "StatsStrip");
const NoticeBar = lazyNamed(() => import("./NoticeBar"), "NoticeBar");
const RemoteBar = lazyNamed(() => import("./NoticeBar"), "RemoteBar");
const RemoteQuestionBar = lazyNamed(() => import("./NoticeBar"), "RemoteQuestionBar");
// The activity bar's icons follow the first chunk; its column is held in place meanwhile.
const ActivityBar = lazyNamed(() => import("./ActivityBar"), "ActivityBar");

function InfoStrip() {
  const text = useText();
  const root = useWorkbench((s) => s.root);
  const remote = useWorkbench((s) => s.remote);
  return (
    <div className="info-strip">
      <span className="info-ready">
        <span className="green-dot" aria-hidden />
        {text("workbench.ready")}
      </span>
      <span className="info-right">
        {root === null ? text("workbench.byteLimit") : folderLabel(root, remote)}
      </span>
    </div>
  );
}

/** The editor area's body: the home tab, or the editor of the active document. */
function EditorHost() {
  const homeVisible = useWorkbench((s) => s.homeVisible);
  const activeId = useWorkbench((s) =>
    s.tabs.some((doc) => doc.id === s.activeTabId) ? s.activeTabId : -1,
  );
  const diffTab = useWorkbench((s) => s.activeDiffTab);
  if (diffTab !== null && !homeVisible) {
    return (
      <Suspense fallback={<div className="git-diff-view" />}>
        <GitDiffView key={diffTab} tabId={diffTab} />
      </Suspense>
    );
  }
  if (homeVisible || activeId === -1) return <HomePage />;
  return <ShownEditor key={activeId} documentId={activeId} />;
}

/** The editor of one document, drawn once its code is loaded. */
function ShownEditor({ documentId }: { documentId: number }) {
  // What had the keyboard focus when the document was asked to be shown: the editor does not take
  // the focus from a text field the person went on to type in while it loaded.
  const [focusedBefore] = useState(() => document.activeElement);
  return (
    <Suspense fallback={<div className="code-editor" />}>
      <CodeEditor documentId={documentId} focusedBefore={focusedBefore} />
    </Suspense>
  );
}

/**
 * Loads, in idle time after the first paint, what a person reaches within seconds: the palette,
 * the search, the terminal, the editor with its bars (the largest, so late) and its worker.
 */
export function preloadViews(startEditorWorker: () => void): void {
  preloadInIdleTime([
    Palette,
    SearchView,
    TerminalPanel,
    EditorToolbar,
    PathBar,
    CodeEditor,
    { preload: async () => startEditorWorker() },
  ]);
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
    case "debug":
      return <RunDebugView />;
    case "bookmarks":
    case "snippets":
    case "dashboard":
      return <SnippetsPanel view={view} />;
  }
}

const HEADINGS: Record<SidebarView, { key: TextKey } | { text: string }> = {
  files: { key: "workbench.explorer" },
  search: { key: "workbench.search" },
  outline: { key: "frame.outlineHeading" },
  plugins: { text: "PLUGINS" },
  git: { text: "SOURCE CONTROL" },
  bookmarks: { text: "BOOKMARKS" },
  snippets: { text: "SNIPPETS" },
  dashboard: { text: "WORKSPACE HUB" },
  debug: { key: "debug.heading" },
};

function Sidebar() {
  const text = useText();
  const view = useWorkbench((s) => s.sidebarView);
  const root = useWorkbench((s) => s.root);
  const remote = useWorkbench((s) => s.remote);
  const heading = HEADINGS[view];
  return (
    <aside className="sidebar" aria-label={"key" in heading ? text(heading.key) : heading.text}>
      <div className="sidebar-heading">
        <span className="sidebar-title">{"key" in heading ? text(heading.key) : heading.text}</span>
        <button
          type="button"
          className="icon-button"
          title={text("workbench.view")}
          aria-label={text("workbench.view")}
          onClick={actions.frame.toggleSidebar}
        >
          <PanelLeftClose size={15} aria-hidden />
        </button>
      </div>
      <div className="sidebar-view">
        <Slot>
          <SidebarContent />
        </Slot>
      </div>
      <div className="sidebar-footer">
        <span className="footer-dot" aria-hidden />
        <span className="footer-name">
          {root === null ? text("workbench.local") : folderLabel(root, remote)}
        </span>
      </div>
    </aside>
  );
}

/** A click outside the top bar's menu groups closes an open menu. */
function closeMenuOnClick(event: MouseEvent) {
  if (store.getState().openMenu === null) return;
  const target = event.target as Element;
  if (target.closest(".menu-group, [data-menu-toggle]") === null) actions.frame.closeMenu();
}

export function Workbench() {
  useShortcutsAndDiagnostics();
  const theme = useWorkbench((s) => s.theme);
  const compact = useWorkbench((s) => s.compactMode);
  const zen = useWorkbench((s) => s.zenMode);
  const sidebar = useWorkbench((s) => s.sidebar && !s.zenMode);
  const terminalOpen = useWorkbench((s) => s.terminalOpen && !s.zenMode);
  const problemsOpen = useWorkbench((s) => s.problemsOpen && !s.zenMode);
  const debugConsoleOpen = useWorkbench((s) => s.debugConsoleOpen && !s.zenMode);
  const aiOpen = useWorkbench((s) => s.aiOpen);
  const paletteOpen = useWorkbench((s) => s.paletteMode !== null);
  const settingsOpen = useWorkbench((s) => s.settingsOpen);
  const devToolsOpen = useWorkbench((s) => s.devToolsOpen);
  const documentShown = useWorkbench((s) => !s.homeVisible && activeDocument(s) !== undefined);
  const homeHidden = useWorkbench((s) => !s.homeVisible);
  const statsVisible = useWorkbench((s) => s.statsVisible);
  const classes = ["shell", "workbench", `theme-${theme}`];
  if (compact) classes.push("compact-ui");
  if (zen) classes.push("zen-mode");
  return (
    <div className={classes.join(" ")} onClick={closeMenuOnClick}>
      <TopBar />
      <div className="workbench-body">
        {!zen && (
          <Suspense fallback={<nav className="activity-bar" />}>
            <ActivityBar />
          </Suspense>
        )}
        {sidebar && <Sidebar />}
        <main className="editor-area">
          <TabStrip />
          <Slot>
            {documentShown && <EditorToolbar />}
            {homeHidden && <PathBar />}
            {homeHidden && <DiskBar />}
          </Slot>
          <div className="editor-body">
            <EditorHost />
            {/* Floats over the editor's lower right corner, never over the panels below it. */}
            <Slot>{devToolsOpen && <DevToolsPanel />}</Slot>
          </div>
          <Slot>
            {terminalOpen && <TerminalPanel />}
            {problemsOpen && <ProblemsPanel />}
            {debugConsoleOpen && <DebugConsole />}
          </Slot>
          <Slot>
            <RemoteQuestionBar />
            <RemoteBar />
            <NoticeBar />
          </Slot>
          <Slot>{statsVisible && <StatsStrip />}</Slot>
          <InfoStrip />
        </main>
        <Slot>{aiOpen && <AssistantDrawer />}</Slot>
      </div>
      {!zen && <StatusBar />}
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
      </Slot>
    </div>
  );
}
