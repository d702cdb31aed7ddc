import type { TreeNode } from "../services/records";
import { isBookmark, isSnippet } from "./snippets";
import type { Bookmark, Snippet } from "./storage";

// What the bookmarks, snippets and dashboard views draw from the stored lists and the folder's
// tree. Loaded with those views, not with the page.

export const SNIPPET_PREVIEW_LENGTH = 220;
export const DASHBOARD_FILES_MAX = 40;

/** The bookmarks that can be drawn, each with its place in the stored list. */
export function shownBookmarks(list: readonly unknown[]): { bookmark: Bookmark; index: number }[] {
  const shown: { bookmark: Bookmark; index: number }[] = [];
  list.forEach((entry, index) => {
    if (isBookmark(entry)) shown.push({ bookmark: entry, index });
  });
  return shown;
}

/** The snippets that can be drawn. */
export function shownSnippets(list: readonly unknown[]): Snippet[] {
  return list.filter(isSnippet);
}

export interface TreeCounts {
  files: number;
  folders: number;
}

/** Files and folders of the whole loaded tree. */
export function countTree(tree: readonly TreeNode[]): TreeCounts {
  const counts = { files: 0, folders: 0 };
  const walk = (nodes: readonly TreeNode[]) => {
    for (const node of nodes) {
      if (node.directory) {
        counts.folders++;
        walk(node.children);
      } else counts.files++;
    }
  };
  walk(tree);
  return counts;
}

/**
 * Files of the tree in tree order (depth first) whose lower-cased path contains the lower-cased
 * filter, which is not trimmed; at most DASHBOARD_FILES_MAX.
 */
export function filterProjectFiles(tree: readonly TreeNode[], filter: string): TreeNode[] {
  const wanted = filter.toLowerCase();
  const found: TreeNode[] = [];
  const walk = (nodes: readonly TreeNode[]): boolean => {
    for (const node of nodes) {
      if (node.directory) {
        if (walk(node.children)) return true;
      } else if (node.path.toLowerCase().includes(wanted)) {
        found.push(node);
        if (found.length === DASHBOARD_FILES_MAX) return true;
      }
    }
    return false;
  };
  walk(tree);
  return found;
}
