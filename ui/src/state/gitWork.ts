import type { TextKey } from "../i18n/texts";
import { isHostUnavailable } from "../services/backend";
import type { GitBranch, GitCommitEntry, GitStash } from "../services/records";
import type { ExplorerState } from "./explorer";
import type { FrameState } from "./frame";
import type { GitState } from "./git";
import {
  isOverwriteRefusal,
  isUnmergedRefusal,
  isValidBranchName,
  localNameOf,
} from "./gitBranches";
import type { PaletteState } from "./palette";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import type { StoredFields } from "./storage";

// Git for the day's work, past the overview: the branch picker and switching (never losing the
// person's changes), stashes and history. Fetch, pull and push are in gitRemote.ts.

/** Git refused to switch because of local changes; the person chooses what happens. */
export interface SwitchRefusal {
  branch: GitBranch;
  /** Git's own words. */
  text: string;
}

export interface GitHistory {
  /** The file whose history is shown, from the open folder; null: the branch's history. */
  path: string | null;
  commits: GitCommitEntry[];
}

export interface GitWorkState {
  /** Local and remote branches for the picker, the most recent commit first. */
  gitBranches: GitBranch[];
  /** While the picker asks where a new branch starts: its name. */
  branchStartFor: string | null;
  /** The picker deletes the branch picked instead of switching to it. */
  branchDeleting: boolean;
  switchRefusal: SwitchRefusal | null;
  gitStashes: GitStash[];
  gitHistory: GitHistory | null;
  /** The current line's author and commit at its end (a preference). */
  gitBlameLine: boolean;
  /** Every line's commit beside it, in the shown editor (on demand). */
  gitBlameFile: boolean;
  /** Changed lines marked in the editor's margin and overview ruler (a preference). */
  gitChangeMarks: boolean;
}

export function initialGitWork(
  stored: Pick<StoredFields, "gitBlameLine" | "gitChangeMarks">,
): GitWorkState {
  return {
    gitBlameLine: stored.gitBlameLine,
    gitChangeMarks: stored.gitChangeMarks,
    gitBlameFile: false,
    gitBranches: [],
    branchStartFor: null,
    branchDeleting: false,
    switchRefusal: null,
    gitStashes: [],
    gitHistory: null,
  };
}

/** The text between braces filled in. */
export function fillIn(text: string, values: Record<string, string | number>): string {
  return text.replace(/\{(\w+)\}/g, (all, name: string) =>
    name in values ? String(values[name]) : all,
  );
}

type GitWorkSlice = Slice<
  GitWorkState &
    Pick<GitState, "gitError" | "gitBusy" | "gitDiff" | "gitOverview"> &
    Pick<ExplorerState, "root"> &
    Pick<FrameState, "notice" | "sidebar" | "sidebarView"> &
    Pick<PaletteState, "paletteMode" | "paletteQuery" | "paletteIndex">
>;

interface GitWorkNeeds {
  refreshGit(): Promise<void>;
  /** Opens a text as a read-only tab. */
  openReadOnly(name: string, text: string): void;
}

export function gitWorkActions(
  store: GitWorkSlice,
  services: WorkbenchServices,
  needs: GitWorkNeeds,
) {
  const get = store.getState;
  const set = store.setState;
  const { backend } = services;
  const say = (key: TextKey, values: Record<string, string | number> = {}) =>
    fillIn(services.text(key), values);

  /** Runs a Git command; a failure goes into the view's error box and gives false. */
  const attempt = async (run: (root: string) => Promise<void>): Promise<boolean> => {
    const root = get().root;
    if (root === null) return false;
    try {
      await run(root);
      return true;
    } catch (failure) {
      if (!isHostUnavailable(failure)) {
        set({
          gitError: failure instanceof Error ? failure.message : String(failure),
          sidebar: true,
          sidebarView: "git",
        });
      }
      return false;
    }
  };

  /**
   * Runs a Git command that changes the repository, then reloads the overview; a failure is shown
   * after the reload (which clears the error box).
   */
  const afterRefresh = async (run: (root: string) => Promise<unknown>): Promise<boolean> => {
    const root = get().root;
    if (root === null) return false;
    let failed: unknown = null;
    try {
      await run(root);
    } catch (failure) {
      failed = failure;
    }
    await needs.refreshGit();
    if (failed === null || isHostUnavailable(failed)) return failed === null;
    set({
      gitError: failed instanceof Error ? failed.message : String(failed),
      sidebar: true,
      sidebarView: "git",
    });
    return false;
  };

  const loadBranches = () =>
    attempt(async (root) => {
      set({ gitBranches: await backend.invoke("git_branches", { root }) });
    });

  const loadStashes = () =>
    attempt(async (root) => {
      set({ gitStashes: await backend.invoke("git_stash_list", { root }) });
    });

  const openPicker = (deleting: boolean) => {
    if (get().root === null) return;
    set({
      paletteMode: "branches",
      paletteQuery: "",
      paletteIndex: 0,
      branchStartFor: null,
      branchDeleting: deleting,
    });
    void loadBranches();
  };

  const closePicker = () =>
    set({ paletteMode: null, paletteQuery: "", paletteIndex: 0, branchStartFor: null });

  const switchTo = async (branch: GitBranch): Promise<void> => {
    const root = get().root;
    if (root === null) return;
    set({ gitBusy: true, switchRefusal: null });
    let refusal: string | null = null;
    try {
      await backend.invoke("git_switch", { root, branch: branch.name, remote: branch.remote });
    } catch (failure) {
      if (isHostUnavailable(failure)) return;
      refusal = failure instanceof Error ? failure.message : String(failure);
    } finally {
      set({ gitBusy: false });
    }
    // The refresh clears the error box, so Git's words are shown after it.
    await needs.refreshGit();
    if (refusal === null) return;
    // Nothing is lost: Git refused and left everything as it was; the person decides.
    if (isOverwriteRefusal(refusal)) set({ switchRefusal: { branch, text: refusal } });
    else set({ gitError: refusal });
    set({ sidebar: true, sidebarView: "git" });
  };

  const createBranch = async (name: string, start: string | null) => {
    const trimmed = name.trim();
    if (!isValidBranchName(trimmed)) {
      set({
        gitError: say("git.invalidBranchName", { name: trimmed }),
        sidebar: true,
        sidebarView: "git",
      });
      return;
    }
    await afterRefresh((root) =>
      backend.invoke(
        "git_create_branch",
        start === null ? { root, name: trimmed } : { root, name: trimmed, start },
      ),
    );
  };

  const deleteBranch = async (branch: GitBranch) => {
    const root = get().root;
    if (root === null || branch.remote || branch.current) return;
    try {
      await backend.invoke("git_delete_branch", { root, name: branch.name, force: false });
    } catch (failure) {
      if (isHostUnavailable(failure)) return;
      const text = failure instanceof Error ? failure.message : String(failure);
      if (!isUnmergedRefusal(text)) {
        set({ gitError: text, sidebar: true, sidebarView: "git" });
        return;
      }
      if (!services.confirmer.confirm(say("git.deleteUnmerged", { name: branch.name }))) return;
      await afterRefresh(() =>
        backend.invoke("git_delete_branch", { root, name: branch.name, force: true }),
      );
      return;
    }
    await needs.refreshGit();
  };

  return {
    loadBranches,
    loadStashes,
    /** The branch picker: switch to a branch or create one. */
    openBranchPicker: () => openPicker(false),
    /** The picker of branches to delete. */
    openDeletePicker: () => openPicker(true),
    closePicker,

    /** A branch picked in the picker: switched to, deleted, or the start of a new branch. */
    pickBranch: async (branch: GitBranch) => {
      const { branchStartFor, branchDeleting } = get();
      closePicker();
      if (branchStartFor !== null) await createBranch(branchStartFor, branch.name);
      else if (branchDeleting) await deleteBranch(branch);
      else if (!branch.current) await switchTo(branch);
    },

    createBranch,

    /** The picker lists branches again, to pick where the new branch starts. */
    chooseStart: (name: string) =>
      set({
        paletteMode: "branches",
        branchStartFor: name.trim(),
        branchDeleting: false,
        paletteQuery: "",
        paletteIndex: 0,
      }),

    /** Stashes the changes in the way (new files too), then switches. */
    stashAndSwitch: async () => {
      const refusal = get().switchRefusal;
      if (refusal === null) return;
      set({ switchRefusal: null });
      const stashed = await attempt((root) =>
        backend
          .invoke("git_stash_push", {
            root,
            message: `before switching to ${localNameOf(refusal.branch)}`,
            untracked: true,
          })
          .then(() => undefined),
      );
      if (stashed) await switchTo(refusal.branch);
      await loadStashes();
    },

    stay: () => set({ switchRefusal: null }),

    renameBranch: async () => {
      const current = get().gitOverview?.branch ?? "";
      if (current === "" || get().root === null) return;
      const answer = services.prompter.prompt(say("git.newBranchName", { name: current }), current);
      if (answer === null || answer.trim() === "" || answer.trim() === current) return;
      if (!isValidBranchName(answer.trim())) {
        set({ gitError: say("git.invalidBranchName", { name: answer.trim() }) });
        return;
      }
      await afterRefresh((root) =>
        backend.invoke("git_rename_branch", { root, from: current, to: answer.trim() }),
      );
    },

    stashChanges: async (message: string, untracked: boolean) => {
      const done = await attempt(async (root) => {
        const report = await backend.invoke(
          "git_stash_push",
          message.trim() === ""
            ? { root, untracked }
            : { root, message: message.trim(), untracked },
        );
        set({ notice: { text: report.trim() } });
      });
      if (done) {
        await loadStashes();
        await needs.refreshGit();
      }
    },

    stashAction: async (index: number, action: "apply" | "pop" | "drop") => {
      await afterRefresh((root) =>
        backend.invoke("git_stash_action", { root, action, index: String(index) }),
      );
      await loadStashes();
    },

    /** The log of a file (following renames) or, with null, of the branch. */
    showHistory: async (path: string | null) => {
      await attempt(async (root) => {
        const commits = await backend.invoke("git_log", path === null ? { root } : { root, path });
        set({ gitHistory: { path, commits }, sidebar: true, sidebarView: "git" });
      });
    },

    closeHistory: () => set({ gitHistory: null }),

    toggleBlameLine: () => set({ gitBlameLine: !get().gitBlameLine }),
    toggleBlameFile: () => set({ gitBlameFile: !get().gitBlameFile }),
    setChangeMarks: (gitChangeMarks: boolean) => set({ gitChangeMarks }),

    /** A commit's message and diff in the view's diff box. */
    showCommit: async (commit: GitCommitEntry) => {
      const path = get().gitHistory?.path ?? null;
      await attempt(async (root) => {
        const diff = await backend.invoke(
          "git_show_commit",
          path === null ? { root, commit: commit.hash } : { root, commit: commit.hash, path },
        );
        set({ gitDiff: diff });
      });
    },

    /** The file as it was in a commit, as a read-only tab. */
    openAtCommit: async (commit: GitCommitEntry) => {
      if (commit.path === "") return;
      await attempt(async (root) => {
        const text = await backend.invoke("git_file_at", {
          root,
          commit: commit.hash,
          path: commit.path,
        });
        const name = commit.path.slice(commit.path.lastIndexOf("/") + 1);
        needs.openReadOnly(`${name} @ ${commit.shortHash}`, text);
      });
    },
  };
}
