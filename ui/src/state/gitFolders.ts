import type { GitFileEntry } from "../services/records";

// The Git view's file list with each folder of new files as one row, as `git status` shows it;
// the files inside are listed when the person opens the row.

export type GitFileRow =
  { kind: "file"; entry: GitFileEntry } | { kind: "folder"; path: string; entries: GitFileEntry[] };

/** A path as Git prints it, without the quotes Git puts around one with unusual characters. */
function bare(path: string): string {
  return path.length > 1 && path.startsWith('"') && path.endsWith('"') ? path.slice(1, -1) : path;
}

/**
 * The rows in Git's order: a folder's row stands where its first file was, its files gathered
 * under it. Only new (untracked) files are gathered; a folder Git names that holds none of the
 * listed files gives no row.
 */
export function gitFileRows(files: GitFileEntry[], newFolders: readonly string[]): GitFileRow[] {
  const folders = newFolders.map(bare).filter((folder) => folder.endsWith("/"));
  const rows: GitFileRow[] = [];
  const folderRows = new Map<string, Extract<GitFileRow, { kind: "folder" }>>();
  for (const entry of files) {
    const path = bare(entry.path);
    const folder =
      entry.status === "??" ? folders.find((name) => path.startsWith(name)) : undefined;
    if (folder === undefined) {
      rows.push({ kind: "file", entry });
      continue;
    }
    let row = folderRows.get(folder);
    if (row === undefined) {
      row = { kind: "folder", path: folder, entries: [] };
      folderRows.set(folder, row);
      rows.push(row);
    }
    row.entries.push(entry);
  }
  return rows;
}
