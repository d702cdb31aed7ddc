import { ChevronDown, ChevronRight, FileCode, Folder, FolderOpen } from "lucide-react";
import { actions, useWorkbench } from "../../app/store";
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

export function Tree() {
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
