import "./explorer.css";
import { lazy, Suspense } from "react";
import { FilePlus, FileText, FolderOpen, FolderPlus, RefreshCw } from "lucide-react";
import { actions, useText, useWorkbench } from "../../app/store";
import { isModified } from "../../state/documents";
import { baseName } from "../../state/explorer";

// The tree loads with the first folder opened.
const Tree = lazy(async () => ({ default: (await import("./Tree")).Tree }));

function OpenFiles() {
  const tabs = useWorkbench((s) => s.tabs);
  const activeId = useWorkbench((s) => (s.homeVisible ? -1 : s.activeTabId));
  return (
    <div className="open-files">
      {tabs.map((doc) => (
        <button
          key={doc.id}
          type="button"
          className={`open-file${doc.id === activeId ? " active" : ""}`}
          aria-current={doc.id === activeId ? "true" : undefined}
          title={doc.path ?? doc.name}
          onClick={() => actions.tabs.activateDocument(doc.id)}
        >
          <FileText size={14} aria-hidden />
          <span className="tree-name">{doc.name}</span>
          {isModified(doc) && <span className="open-file-dot" aria-label="●" />}
        </button>
      ))}
    </div>
  );
}

const RecentFolders = lazy(async () => ({
  default: (await import("./RecentFolders")).RecentFolders,
}));

/** The sidebar's files view: folder actions, the open files and the project tree. */
export function ExplorerView() {
  const text = useText();
  const root = useWorkbench((s) => s.root);
  return (
    <div className="explorer">
      <div className={`explorer-actions${root !== null ? " with-tools" : ""}`}>
        <button
          type="button"
          className="open-folder-button"
          title={text("workbench.openFolder")}
          onClick={() => void actions.explorer.openFolderDialog()}
        >
          <FolderOpen size={15} aria-hidden />
          {/* A narrow row shows the short form instead of cutting the full one. */}
          <span className="open-folder-full">{text("workbench.openFolder")}</span>
          <span className="open-folder-short" aria-hidden>
            {text("frame.openFolderShort")}
          </span>
        </button>
        {root !== null && (
          <>
            <button
              type="button"
              className="icon-button"
              title="Создать файл"
              aria-label="Создать файл"
              onClick={() => void actions.explorer.createEntry(false)}
            >
              <FilePlus size={15} aria-hidden />
            </button>
            <button
              type="button"
              className="icon-button"
              title="Создать папку"
              aria-label="Создать папку"
              onClick={() => void actions.explorer.createEntry(true)}
            >
              <FolderPlus size={15} aria-hidden />
            </button>
            <button
              type="button"
              className="icon-button"
              title={text("workbench.refresh")}
              aria-label={text("workbench.refresh")}
              onClick={() => void actions.explorer.refreshTree()}
            >
              <RefreshCw size={14} aria-hidden />
            </button>
          </>
        )}
      </div>
      <div className="explorer-label">
        <span aria-hidden>▾</span> {text("workbench.opened")}
      </div>
      <OpenFiles />
      <div className="explorer-label" title={root ?? undefined}>
        {root !== null ? (
          <>
            <span aria-hidden>▾</span> <span className="tree-name">{baseName(root)}</span>
          </>
        ) : (
          text("workbench.noFolder")
        )}
      </div>
      <div className="tree-area">
        {root === null && (
          <Suspense fallback={null}>
            <RecentFolders />
          </Suspense>
        )}
        {root !== null ? (
          <Suspense fallback={null}>
            <Tree />
          </Suspense>
        ) : (
          <p className="folder-hint">{text("workbench.folderHint")}</p>
        )}
      </div>
    </div>
  );
}
