import { currentText } from "../services/activeEditor";
import type { IndexText } from "../services/records";
import { fileNameOf } from "./documents";
import type { FrameState } from "./frame";
import type { HomeState } from "./home";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import type { TabsState } from "./tabs";

// Diff tabs: a changed file in the side-by-side diff editor, the work tree against the index or
// the index against the last commit. They sit in the tab strip after the documents; showing a
// document or the home tab leaves them.

export interface DiffTab {
  id: number;
  path: string;
  name: string;
  /** The index against the last commit; otherwise the work tree against the index. */
  staged: boolean;
  /** A conflict block's two sides as they were when it was opened, instead of Git's texts. */
  conflict?: ConflictSides;
}

/** The current side (left) and the incoming side (right) of one conflict block of a file. */
export interface ConflictSides {
  /** The block's place among the file's blocks, from 0. */
  block: number;
  current: string;
  incoming: string;
}

export interface GitDiffTabsState {
  diffTabs: DiffTab[];
  /** The diff tab shown in the editor area; null: the documents' editor or the home tab. */
  activeDiffTab: number | null;
  nextDiffTabId: number;
}

export function initialGitDiffTabs(): GitDiffTabsState {
  return { diffTabs: [], activeDiffTab: null, nextDiffTabId: 1 };
}

/** The two texts of a diff tab, left (older) and right. */
export interface DiffTexts {
  original: string;
  modified: string;
}

type DiffSlice = Slice<
  GitDiffTabsState &
    Pick<TabsState, "tabs"> &
    Pick<HomeState, "homeVisible"> &
    Pick<FrameState, "notice">
>;

function folderOf(path: string): string {
  const slash = path.lastIndexOf("/");
  return slash <= 0 ? "/" : path.slice(0, slash);
}

const textOf = (entry: IndexText) => (entry.state === "text" ? entry.text : "");

export function gitDiffTabsActions(store: DiffSlice, services: WorkbenchServices) {
  const get = store.getState;
  const set = store.setState;
  const { backend } = services;

  return {
    /** Opens (or shows again) the diff tab of a file; `path` is absolute. */
    openDiff: (path: string, staged: boolean) => {
      const found = get().diffTabs.find(
        (tab) => tab.path === path && tab.staged === staged && tab.conflict === undefined,
      );
      if (found !== undefined) {
        set({ activeDiffTab: found.id, homeVisible: false });
        return;
      }
      const id = get().nextDiffTabId;
      set((state) => ({
        diffTabs: [...state.diffTabs, { id, path, name: fileNameOf(path), staged }],
        activeDiffTab: id,
        nextDiffTabId: id + 1,
        homeVisible: false,
      }));
    },

    /**
     * Opens a diff tab comparing the two sides of one conflict block of a file; pressed again for
     * the same block, it shows the sides as they are now (a new tab in place of the old one).
     */
    openConflictDiff: (path: string, conflict: ConflictSides) => {
      const same = get().diffTabs.find(
        (tab) => tab.path === path && tab.conflict?.block === conflict.block,
      );
      if (
        same?.conflict?.current === conflict.current &&
        same.conflict.incoming === conflict.incoming
      ) {
        set({ activeDiffTab: same.id, homeVisible: false });
        return;
      }
      const id = get().nextDiffTabId;
      const tab: DiffTab = { id, path, name: fileNameOf(path), staged: false, conflict };
      set((state) => ({
        diffTabs:
          same === undefined
            ? [...state.diffTabs, tab]
            : state.diffTabs.map((entry) => (entry.id === same.id ? tab : entry)),
        activeDiffTab: id,
        nextDiffTabId: id + 1,
        homeVisible: false,
      }));
    },

    showDiffTab: (id: number) => set({ activeDiffTab: id, homeVisible: false }),

    /** The documents' editor (or the home tab) takes the editor area again. */
    leaveDiffTab: () => {
      if (get().activeDiffTab !== null) set({ activeDiffTab: null });
    },

    closeDiffTab: (id: number) =>
      set((state) => ({
        diffTabs: state.diffTabs.filter((tab) => tab.id !== id),
        activeDiffTab: state.activeDiffTab === id ? null : state.activeDiffTab,
      })),

    /**
     * The texts a diff tab compares: a conflict block's current side against its incoming one;
     * the index (left) against the work tree as the open document has it, else as the file is
     * on disk; or the last commit against the index.
     */
    diffTexts: async (tab: DiffTab): Promise<DiffTexts> => {
      if (tab.conflict !== undefined) {
        return { original: tab.conflict.current, modified: tab.conflict.incoming };
      }
      const folder = folderOf(tab.path);
      const index = await backend.invoke("git_index_text", { folder, path: tab.path });
      if (tab.staged) {
        const head = await backend.invoke("git_head_text", { folder, path: tab.path });
        return { original: textOf(head), modified: textOf(index) };
      }
      const doc = get().tabs.find((entry) => entry.path === tab.path);
      const modified =
        doc !== undefined
          ? currentText(doc)
          : await backend
              .invoke("read_text_file", { path: tab.path })
              .then((file) => file.content)
              .catch(() => "");
      return { original: textOf(index), modified };
    },
  };
}
