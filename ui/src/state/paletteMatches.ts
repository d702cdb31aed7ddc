import type { Message } from "../i18n/texts";
import type { TreeNode } from "../services/records";
import type { CommandId, UserCommand } from "./commands";
import type { Document } from "./documents";
import { PALETTE_COMMAND_IDS } from "./paletteOrder";
import { splitPlace, type Place } from "./places";

// What the palette lists for a query: files of the open folder, open documents and commands.
// Loaded with the palette, not with the page.

/** Quick open lists at most this many files, however large the tree. */
export const QUICK_OPEN_LIMIT = 60;

/** The hint of an open document that has no path yet. */
export const OPENED_FILE_HINT = "Opened file";

/** A file of the open folder as quick open lists it. */
export interface QuickOpenFile {
  name: string;
  path: string;
  /** Lower-cased name + " " + path, what the query is looked for in. */
  haystack: string;
}

const flattened = new WeakMap<TreeNode[], QuickOpenFile[]>();

/**
 * Every file of a tree, depth first with each folder's children in their listed order. Made once
 * per tree and kept while the tree lives, so typing only scans the prepared list.
 */
export function treeFiles(tree: TreeNode[]): QuickOpenFile[] {
  let files = flattened.get(tree);
  if (files !== undefined) return files;
  const list: QuickOpenFile[] = [];
  const walk = (nodes: TreeNode[]) => {
    for (const node of nodes) {
      if (node.directory) walk(node.children);
      else
        list.push({
          name: node.name,
          path: node.path,
          haystack: `${node.name} ${node.path}`.toLowerCase(),
        });
    }
  };
  walk(tree);
  files = list;
  flattened.set(tree, files);
  return files;
}

/** The files whose name or path contains the query, in tree order; stops at the limit. */
export function quickOpenFiles(tree: TreeNode[], query: string): QuickOpenFile[] {
  const needle = query.toLowerCase();
  const kept: QuickOpenFile[] = [];
  for (const file of treeFiles(tree)) {
    if (!file.haystack.includes(needle)) continue;
    kept.push(file);
    if (kept.length === QUICK_OPEN_LIMIT) break;
  }
  return kept;
}

/**
 * Matches for a query that may end in a place (`main.c:42`): what matches the query as typed
 * comes first, so a file whose name really ends in `:42` is found; otherwise the name before the
 * place is matched and the place goes with it.
 */
export function matchesAtPlace<T>(
  query: string,
  find: (query: string) => T[],
): { matches: T[]; place: Place | null } {
  const literal = find(query);
  const split = literal.length > 0 ? null : splitPlace(query);
  if (split === null) return { matches: literal, place: null };
  return { matches: find(split.name), place: split.place };
}

/** The open documents whose name contains the query, in tab order. */
export function openDocumentMatches(tabs: Document[], query: string): Document[] {
  const needle = query.toLowerCase();
  return tabs.filter((doc) => doc.name.toLowerCase().includes(needle));
}

/** The commands whose label (as shown) + " " + hint contains the query; order kept, no limit. */
export function commandMatches<C extends { label: Message; hint: string }>(
  commands: readonly C[],
  query: string,
  labelText: (label: Message) => string,
): C[] {
  const needle = query.toLowerCase();
  return commands.filter((command) =>
    `${labelText(command.label)} ${command.hint}`.toLowerCase().includes(needle),
  );
}

/** The row Enter runs: the highlighted one, or the last when the highlight lies beyond the list. */
export function rowToRun(index: number, count: number): number | null {
  if (count === 0) return null;
  return Math.min(Math.max(index, 0), count - 1);
}

/** The palette's commands in their order. */
export function paletteCommands(commands: Record<CommandId, UserCommand>): UserCommand[] {
  return PALETTE_COMMAND_IDS.map((id) => commands[id]);
}
