import type { Message } from "../i18n/texts";
import { activeEditor } from "../services/activeEditor";
import type { TreeNode } from "../services/records";
import type { Document } from "./documents";
import type { FrameState } from "./frame";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import type { TabsState } from "./tabs";

// The palette: quick open of files and the command list.

export interface PaletteState {
  /** Closed, quick open, or the command palette. */
  paletteMode: "files" | "commands" | null;
  paletteQuery: string;
  /** The highlighted row. */
  paletteIndex: number;
}

export function initialPalette(): PaletteState {
  return { paletteMode: null, paletteQuery: "", paletteIndex: 0 };
}

/** Quick open lists at most this many files, however large the tree. */
export const QUICK_OPEN_LIMIT = 60;

/** The notice when an editor action cannot run. */
export const ACTION_UNAVAILABLE: Message = { text: "Действие недоступно для текущего языка" };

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

/** The highlight after an arrow key: one row on, never past the last row nor above the first. */
export function movedHighlight(index: number, count: number, step: 1 | -1): number {
  if (step > 0) return Math.max(0, Math.min(index + 1, count - 1));
  return Math.max(0, Math.min(index - 1, count - 1));
}

/** The row Enter runs: the highlighted one, or the last when the highlight lies beyond the list. */
export function rowToRun(index: number, count: number): number | null {
  if (count === 0) return null;
  return Math.min(Math.max(index, 0), count - 1);
}

type PaletteSlice = Slice<
  PaletteState & Pick<TabsState, "activeTabId"> & Pick<FrameState, "notice">
>;

export function paletteActions(store: PaletteSlice, _services: WorkbenchServices) {
  const setPaletteMode = (paletteMode: PaletteState["paletteMode"]) =>
    store.setState((state) => {
      if (state.paletteMode === paletteMode) return {};
      if (paletteMode === null) return { paletteMode, paletteQuery: "", paletteIndex: 0 };
      return { paletteMode, paletteIndex: 0 };
    });
  return {
    setPaletteMode,
    closePalette: () => setPaletteMode(null),
    /** Typing returns the highlight to the first row. */
    setPaletteQuery: (paletteQuery: string) => store.setState({ paletteQuery, paletteIndex: 0 }),
    setPaletteIndex: (paletteIndex: number) =>
      store.setState((state) => (state.paletteIndex === paletteIndex ? {} : { paletteIndex })),
    moveHighlight: (step: 1 | -1, count: number) =>
      store.setState((state) => ({
        paletteIndex: movedHighlight(state.paletteIndex, count, step),
      })),
    /** Quick open without a folder: makes the document active and nothing else. */
    showOpenDocument: (id: number) => store.setState({ activeTabId: id }),
    /** Runs an action of the shown editor; a notice when there is none or it lacks the action. */
    runEditorAction: (id: string) => {
      const editor = activeEditor.current;
      if (editor === null || !editor.runAction(id)) store.setState({ notice: ACTION_UNAVAILABLE });
    },
  };
}
