import { currentText } from "../services/activeEditor";
import { isHostUnavailable } from "../services/backend";
import type { GitOperation } from "../services/records";
import { findConflicts } from "./conflicts";
import type { ExplorerState } from "./explorer";
import type { FrameState } from "./frame";
import type { GitState } from "./git";
import { splitLines } from "./lineDiff";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import type { TabsState } from "./tabs";

// Merge conflicts in the Git view: the files Git could not merge, marking one resolved (it is
// added to the index once no conflict markers are left in it), and going on with or giving up the
// merge, rebase, cherry-pick or revert in progress.

export interface GitConflictsState {
  /** What is in progress in the open folder's repository; null before it is asked. */
  gitOperation: GitOperation | null;
}

export function initialGitConflicts(): GitConflictsState {
  return { gitOperation: null };
}

type ConflictsSlice = Slice<
  GitConflictsState &
    Pick<ExplorerState, "root"> &
    Pick<TabsState, "tabs"> &
    Pick<GitState, "gitError"> &
    Pick<FrameState, "notice">
>;

const errorText = (failure: unknown) =>
  failure instanceof Error ? failure.message : String(failure);

export function gitConflictsActions(
  store: ConflictsSlice,
  services: WorkbenchServices,
  documents: { saveDocument(id: number, saveAs: boolean): Promise<boolean> },
) {
  const get = store.getState;
  const set = store.setState;
  const { backend } = services;

  const loadOperation = async () => {
    const root = get().root;
    if (root === null) return set({ gitOperation: null });
    try {
      set({ gitOperation: await backend.invoke("git_operation", { root }) });
    } catch {
      // Not a repository (the Git view says so already), or no window.
      set({ gitOperation: null });
    }
  };

  /**
   * The file's text as it will be added: an open document with changes is saved first (null
   * when that save did not happen), then the file is read from disk.
   */
  const savedText = async (path: string): Promise<string | null> => {
    const doc = get().tabs.find((entry) => entry.path === path);
    if (doc !== undefined && currentText(doc) !== doc.savedValue) {
      if (!(await documents.saveDocument(doc.id, false))) return null;
    }
    return (await backend.invoke("read_text_file", { path })).content;
  };

  return {
    loadOperation,

    /**
     * Adds a conflicted file to the index (its open document saved first) when no conflict block
     * is left in it; otherwise says so and changes nothing. Resolves to whether it was added.
     */
    markResolved: async (path: string): Promise<boolean> => {
      const root = get().root;
      if (root === null) return false;
      try {
        const text = await savedText(path);
        if (text === null) return false;
        if (findConflicts(splitLines(text)).length > 0) {
          set({ notice: { text: services.text("changes.markersLeft").replace("{path}", path) } });
          return false;
        }
        await backend.invoke("git_stage", { root, path, stage: true });
      } catch (failure) {
        if (!isHostUnavailable(failure)) set({ gitError: errorText(failure) });
        return false;
      }
      await loadOperation();
      return true;
    },

    /** Continues or aborts what is in progress; Git's report goes to the notice bar. */
    endOperation: async (action: "continue" | "abort"): Promise<boolean> => {
      const root = get().root;
      if (root === null) return false;
      try {
        const report = await backend.invoke("git_operation_end", { root, action });
        if (report.trim() !== "") set({ notice: { text: report.trim().slice(0, 350) } });
      } catch (failure) {
        if (!isHostUnavailable(failure)) set({ gitError: errorText(failure) });
        return false;
      } finally {
        await loadOperation();
      }
      return true;
    },
  };
}
