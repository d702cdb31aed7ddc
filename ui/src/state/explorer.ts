import type { TreeNode } from "../services/records";
import type { StoredFields } from "./storage";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The project explorer: the open folder, its tree and the recent folders.

export interface ExplorerState {
  /** Absolute path of the open project folder. */
  root: string | null;
  /** Top level of the open folder as list_project returned it. */
  tree: TreeNode[];
  /** Raised by one on every successful folder open. */
  treeGeneration: number;
  /** Recently opened folders, newest first. */
  recentFolders: string[];
}

export function initialExplorer(stored: StoredFields): ExplorerState {
  return { root: null, tree: [], treeGeneration: 0, recentFolders: stored.recentFolders };
}

export function explorerActions(_store: Slice<ExplorerState>, _services: WorkbenchServices) {
  return {};
}
