import "./tabs.css";
import { FileDiff, FileText, Home, PanelLeftClose, PanelLeftOpen, Plus, X } from "lucide-react";
import { actions, useText, useWorkbench } from "../../app/store";
import { isModified } from "../../state/documents";

/** The home tab, one tab per open document and the new-file button. */
export function TabStrip() {
  const tabs = useWorkbench((s) => s.tabs);
  const activeTabId = useWorkbench((s) => s.activeTabId);
  const homeVisible = useWorkbench((s) => s.homeVisible);
  const diffTabs = useWorkbench((s) => s.diffTabs);
  const activeDiffTab = useWorkbench((s) => s.activeDiffTab);
  const showDocument = (id: number) => {
    actions.gitDiffTabs.leaveDiffTab();
    actions.tabs.activateDocument(id);
  };
  const sidebar = useWorkbench((s) => s.sidebar);
  const text = useText();
  return (
    <div className="tab-strip" role="tablist">
      <button
        type="button"
        role="tab"
        aria-selected={homeVisible}
        className={`tab home-tab${homeVisible ? " active" : ""}`}
        onClick={() => {
          actions.gitDiffTabs.leaveDiffTab();
          actions.home.showHome();
        }}
      >
        <Home size={14} aria-hidden />
        <span className="tab-name">{text("home.tab")}</span>
      </button>
      <button
        type="button"
        className="tab-sidebar"
        title={text("workbench.explorer")}
        aria-label={text("workbench.explorer")}
        aria-pressed={sidebar}
        onClick={actions.frame.toggleSidebar}
      >
        {sidebar ? (
          <PanelLeftClose size={15} aria-hidden />
        ) : (
          <PanelLeftOpen size={15} aria-hidden />
        )}
      </button>
      {tabs.map((doc) => {
        const active = !homeVisible && activeDiffTab === null && doc.id === activeTabId;
        return (
          <div
            key={doc.id}
            role="tab"
            tabIndex={0}
            aria-selected={active}
            className={`tab document-tab${active ? " active" : ""}${doc.disk !== undefined ? ` disk-${doc.disk}` : ""}`}
            data-document-id={doc.id}
            title={doc.path ?? doc.name}
            onClick={() => showDocument(doc.id)}
            onKeyDown={(event) => {
              if (event.target !== event.currentTarget) return;
              if (event.key !== "Enter" && event.key !== " ") return;
              event.preventDefault();
              showDocument(doc.id);
            }}
          >
            <FileText size={14} aria-hidden />
            <span className="tab-name">{doc.name}</span>
            {isModified(doc) && <span className="modified-dot" aria-hidden />}
            <button
              type="button"
              className="tab-close"
              title={text("workbench.close")}
              aria-label={text("workbench.close")}
              onClick={(event) => {
                event.stopPropagation();
                actions.tabs.closeDocument(doc.id);
              }}
            >
              <X size={13} aria-hidden />
            </button>
          </div>
        );
      })}
      {diffTabs.map((tab) => {
        const active = !homeVisible && tab.id === activeDiffTab;
        const name = text(
          tab.conflict !== undefined
            ? "changes.conflictTab"
            : tab.staged
              ? "changes.diffTabStaged"
              : "changes.diffTab",
        ).replace("{name}", tab.name);
        return (
          <div
            key={`diff-${tab.id}`}
            role="tab"
            tabIndex={0}
            aria-selected={active}
            className={`tab diff-tab${active ? " active" : ""}`}
            data-diff-tab={tab.id}
            title={tab.path}
            onClick={() => actions.gitDiffTabs.showDiffTab(tab.id)}
            onKeyDown={(event) => {
              if (event.target !== event.currentTarget) return;
              if (event.key !== "Enter" && event.key !== " ") return;
              event.preventDefault();
              actions.gitDiffTabs.showDiffTab(tab.id);
            }}
          >
            <FileDiff size={14} aria-hidden />
            <span className="tab-name">{name}</span>
            <button
              type="button"
              className="tab-close"
              title={text("workbench.close")}
              aria-label={text("workbench.close")}
              onClick={(event) => {
                event.stopPropagation();
                actions.gitDiffTabs.closeDiffTab(tab.id);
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
        title={text("workbench.newFile")}
        aria-label={text("workbench.newFile")}
        onClick={actions.tabs.newDocument}
      >
        <Plus size={15} aria-hidden />
      </button>
    </div>
  );
}
