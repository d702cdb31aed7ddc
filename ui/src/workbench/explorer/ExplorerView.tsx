import "./explorer.css";
import {
  ChevronDown,
  ChevronRight,
  Clock,
  FileCode,
  FilePlus,
  FileText,
  Folder,
  FolderOpen,
  FolderPlus,
  RefreshCw,
} from "lucide-react";
import { actions, useText, useWorkbench } from "../../app/store";
import { isModified } from "../../state/documents";
import { baseName } from "../../state/explorer";
import type { TreeNode } from "../../services/records";

/** One row of the tree and, while it is an expanded directory, its children below it. */
function TreeRow({ node, depth }: { node: TreeNode; depth: number }) {
  const expanded = useWorkbench((s) => node.directory && s.expandedDirs[node.path] === true);
  const indent = 12 + 14 * depth;
  return (
    <>
      <button
        type="button"
        className={`tree-row${node.directory ? " directory" : " file"}`}
        style={{ paddingLeft: indent }}
        title={node.path}
        aria-expanded={node.directory ? expanded : undefined}
        data-path={node.path}
        onClick={() =>
          node.directory
            ? actions.explorer.toggleExpanded(node.path)
            : void actions.tabs.openPath(node.path)
        }
      >
        {node.directory ? (
          <>
            {expanded ? (
              <ChevronDown size={13} className="tree-chevron" aria-hidden />
            ) : (
              <ChevronRight size={13} className="tree-chevron" aria-hidden />
            )}
            {expanded ? (
              <FolderOpen size={15} className="tree-folder-icon" aria-hidden />
            ) : (
              <Folder size={15} className="tree-folder-icon" aria-hidden />
            )}
          </>
        ) : (
          <>
            <span className="tree-gap" aria-hidden />
            <FileCode size={14} className="tree-file-icon" aria-hidden />
          </>
        )}
        <span className="tree-name">{node.name}</span>
      </button>
      {expanded &&
        node.children.map((child) => <TreeRow key={child.path} node={child} depth={depth + 1} />)}
    </>
  );
}

function Tree() {
  const tree = useWorkbench((s) => s.tree);
  const generation = useWorkbench((s) => s.treeGeneration);
  return (
    <div className="tree" role="group">
      {tree.map((node) => (
        <TreeRow key={`${generation}:${node.path}`} node={node} depth={0} />
      ))}
    </div>
  );
}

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

function RecentFolders() {
  const recent = useWorkbench((s) => s.recentFolders);
  if (recent.length === 0) return null;
  return (
    <div className="recent-block">
      <div className="recent-heading">
        <Clock size={13} aria-hidden />
        <span>Недавние проекты</span>
      </div>
      {recent.map((path) => (
        <button
          key={path}
          type="button"
          className="recent-folder"
          title={path}
          onClick={() => void actions.explorer.openRecentFolder(path)}
        >
          <Folder size={14} className="tree-folder-icon" aria-hidden />
          <span className="recent-path">{path}</span>
        </button>
      ))}
    </div>
  );
}

/** The sidebar's files view: folder actions, the open files and the project tree. */
export function ExplorerView() {
  const text = useText();
  const root = useWorkbench((s) => s.root);
  return (
    <div className="explorer">
      <div className="explorer-actions">
        <button
          type="button"
          className="open-folder-button"
          onClick={() => void actions.explorer.openFolderDialog()}
        >
          <FolderOpen size={15} aria-hidden />
          <span>{text("workbench.openFolder")}</span>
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
        {root === null && <RecentFolders />}
        {root !== null ? <Tree /> : <p className="folder-hint">{text("workbench.folderHint")}</p>}
      </div>
    </div>
  );
}
