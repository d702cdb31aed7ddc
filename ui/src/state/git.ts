import { isHostUnavailable } from "../services/backend";
import type { GitOverview } from "../services/records";
import type { ExplorerState } from "./explorer";
import type { FrameState } from "./frame";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The Git view: the project folder's repository as the back end reports it. The page does no Git
// work itself; it sequences the back end's four Git commands and shows their replies and errors.

export interface GitState {
  /** The last successful overview; null when none loaded or the last refresh failed. */
  gitOverview: GitOverview | null;
  /** An overview, stage or commit request is running. */
  gitBusy: boolean;
  /** The last Git error text as the back end gave it; "" shows nothing. */
  gitError: string;
  /** The last diff text received; "" shows nothing. */
  gitDiff: string;
  /** The commit box. */
  commitMessage: string;
}

/** The notice bar shows at most this many characters of Git's commit report. */
export const COMMIT_NOTICE_MAX = 350;

export function initialGit(): GitState {
  return { gitOverview: null, gitBusy: false, gitError: "", gitDiff: "", commitMessage: "" };
}

/** A failure as the back end's text, nothing added. */
function errorText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

/** The first `count` code points of a text. */
function firstCharacters(text: string, count: number): string {
  return Array.from(text).slice(0, count).join("");
}

type GitSlice = Slice<
  GitState & Pick<ExplorerState, "root"> & Pick<FrameState, "notice" | "sidebar" | "sidebarView">
>;

export function gitActions(store: GitSlice, services: WorkbenchServices) {
  const get = store.getState;
  const set = store.setState;
  const { backend } = services;

  /**
   * Runs a Git command; a failure becomes `gitError`, except outside the program's window, where
   * the view silently stays as it is. Resolves to whether the command succeeded.
   */
  const attempt = async (run: () => Promise<void>): Promise<boolean> => {
    try {
      await run();
      return true;
    } catch (failure) {
      if (!isHostUnavailable(failure)) set({ gitError: errorText(failure) });
      return false;
    }
  };

  const refreshGit = async () => {
    const root = get().root;
    if (root === null) return;
    set({ gitBusy: true, gitError: "" });
    try {
      const overview = await backend.invoke("git_overview", { root });
      set({ gitOverview: overview });
    } catch (failure) {
      if (!isHostUnavailable(failure)) set({ gitError: errorText(failure), gitOverview: null });
    } finally {
      set({ gitBusy: false });
    }
  };

  const showDiff = async (path?: string, staged = false) => {
    const root = get().root;
    if (root === null) return;
    const args = path === undefined ? { root, staged } : { root, path, staged };
    await attempt(async () => {
      const diff = await backend.invoke("git_diff", args);
      set({ gitDiff: diff });
    });
  };

  return {
    refreshGit,
    showDiff,

    /** Adds a file to the index (true) or takes it out (false), then reloads the overview. */
    stageFile: async (path: string, stage: boolean) => {
      const root = get().root;
      if (root === null) return;
      set({ gitBusy: true });
      try {
        const staged = await attempt(() =>
          backend.invoke("git_stage", { root, path, stage }).then(() => undefined),
        );
        if (staged) await refreshGit();
      } finally {
        set({ gitBusy: false });
      }
    },

    /** Commits the index with the message as typed; the back end trims and checks it. */
    commitStaged: async () => {
      const { root, commitMessage } = get();
      if (root === null || commitMessage.trim() === "") return;
      set({ gitBusy: true });
      try {
        const committed = await attempt(async () => {
          const report = await backend.invoke("git_commit", { root, message: commitMessage });
          set({ notice: { text: firstCharacters(report, COMMIT_NOTICE_MAX) }, commitMessage: "" });
        });
        if (committed) await refreshGit();
      } finally {
        set({ gitBusy: false });
      }
    },

    setCommitMessage: (commitMessage: string) => set({ commitMessage }),

    /** Shows the sidebar with the Git view; the overview loads by the refresh rule. */
    showView: () => set({ sidebar: true, sidebarView: "git" }),

    /** Shows the Git view and the diff of all unstaged changes. */
    showChanges: () => {
      set({ sidebar: true, sidebarView: "git" });
      void showDiff();
    },
  };
}

interface Watchable {
  getState(): Pick<ExplorerState, "root"> & Pick<FrameState, "sidebarView">;
  subscribe(
    listener: (
      next: Pick<ExplorerState, "root"> & Pick<FrameState, "sidebarView">,
      previous: Pick<ExplorerState, "root"> & Pick<FrameState, "sidebarView">,
    ) => void,
  ): () => void;
}

/**
 * The refresh rule: whenever the sidebar view or the project folder changes and afterwards the
 * view is Git and a folder is open, the overview is reloaded (also with the sidebar hidden). A
 * folder just opened is read whatever the view, so that the status bar shows its branch.
 * Returns the function that stops watching.
 */
export function watchGitView(store: Watchable, refreshGit: () => Promise<void>): () => void {
  return store.subscribe((next, previous) => {
    if (next.sidebarView === previous.sidebarView && next.root === previous.root) return;
    if (next.root === null) return;
    if (next.sidebarView === "git" || next.root !== previous.root) void refreshGit();
  });
}
