import { isHostUnavailable } from "../services/backend";
import type { Subscription } from "../services/streams";
import type { ExplorerState } from "./explorer";
import type { FrameState } from "./frame";
import type { GitState } from "./git";
import { isRejectedPush, isSecretQuestion, isUnreachableRemote } from "./gitBranches";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import type { StoredFields } from "./storage";

// Fetch, pull and push: one at a time, Git's progress as it comes, its questions (user names,
// passwords, passphrases, host keys) answered by the person, Stop. A quiet fetch every few
// minutes keeps the ahead and behind counts fresh.

export type RemoteOperation = "fetch" | "pull" | "push";

/** Between two quiet fetches. */
export const AUTO_FETCH_MS = 3 * 60 * 1000;
/** A quiet fetch that has not ended by then is stopped: a remote that never answers. */
export const QUIET_FETCH_LIMIT_MS = 60 * 1000;

export interface GitQuestion {
  id: number;
  text: string;
  secret: boolean;
}

export interface GitRemoteState {
  /** The operation running now with Git's last progress line; null when none runs. */
  gitRemote: { operation: RemoteOperation; progress: string; quiet: boolean } | null;
  /** A question of the running Git for the person; null when none waits. */
  gitQuestion: GitQuestion | null;
  /** The last push was refused because the remote moved on: the view offers a pull. */
  gitPushRejected: boolean;
  /** Whether a quiet fetch runs every few minutes (a preference). */
  gitAutoFetch: boolean;
}

export function initialGitRemote(stored: Pick<StoredFields, "gitAutoFetch">): GitRemoteState {
  return {
    gitRemote: null,
    gitQuestion: null,
    gitPushRejected: false,
    gitAutoFetch: stored.gitAutoFetch,
  };
}

const DONE_NOTICE = {
  fetch: "git.fetched",
  pull: "git.pulled",
  push: "git.pushed",
} as const;

type GitRemoteSlice = Slice<
  GitRemoteState &
    Pick<GitState, "gitError"> &
    Pick<ExplorerState, "root"> &
    Pick<FrameState, "notice" | "sidebar" | "sidebarView">
>;

export function gitRemoteActions(
  store: GitRemoteSlice,
  services: WorkbenchServices,
  refreshGit: () => Promise<void>,
) {
  const get = store.getState;
  const set = store.setState;
  let running: Subscription | null = null;
  // Stop pressed while the operation was still starting: it ends as soon as its stream exists.
  let stopWanted = false;
  let autoFetchTimer: number | null = null;

  const run = async (operation: RemoteOperation, quiet = false): Promise<void> => {
    const root = get().root;
    if (root === null || get().gitRemote !== null) return;
    set({ gitRemote: { operation, progress: "", quiet }, gitQuestion: null });
    stopWanted = false;
    if (!quiet) set({ gitPushRejected: false, gitError: "" });
    let finished: () => void = () => undefined;
    let failure: string | null = null;
    const ended = new Promise<void>((resolve) => (finished = resolve));
    try {
      running = await services.streams.open(
        "git_remote_start",
        {
          event: (event) => {
            if ("progress" in event) {
              const now = get().gitRemote;
              if (now !== null) set({ gitRemote: { ...now, progress: event.progress } });
            } else if ("question" in event) {
              const { id, text } = event.question;
              set({ gitQuestion: { id, text, secret: isSecretQuestion(text) } });
            } else if ("done" in event && !quiet) {
              set({ notice: { key: DONE_NOTICE[operation] } });
            }
          },
          end: (error) => {
            running = null;
            set({ gitQuestion: null });
            failure = error;
            finished();
          },
        },
        { root, operation, quiet },
      );
      if (stopWanted) void running?.end();
    } catch (failure) {
      set({ gitRemote: null });
      if (!quiet && !isHostUnavailable(failure)) {
        set({ gitError: failure instanceof Error ? failure.message : String(failure) });
      }
      return;
    }
    // Nobody watches a quiet fetch, so one that hangs (a remote that accepts and never answers)
    // is stopped rather than holding back every later fetch, pull and push.
    const limit = quiet
      ? services.timers.setTimeout(() => void running?.end(), QUIET_FETCH_LIMIT_MS)
      : null;
    await ended;
    if (limit !== null) services.timers.clearTimeout(limit);
    // The refresh clears the error box, so what went wrong is shown after it; the operation
    // counts as running until then.
    await refreshGit();
    set({ gitRemote: null });
    if (failure === null || quiet) return;
    if (operation === "push" && isRejectedPush(failure)) set({ gitPushRejected: true });
    const reason = isUnreachableRemote(failure)
      ? `${services.text("git.noRemoteAnswer")}\n${failure}`
      : failure;
    set({ gitError: reason, sidebar: true, sidebarView: "git" });
  };

  const scheduleAutoFetch = () => {
    if (autoFetchTimer !== null) services.timers.clearTimeout(autoFetchTimer);
    autoFetchTimer = services.timers.setTimeout(() => {
      autoFetchTimer = null;
      const { gitAutoFetch, root } = get();
      const next = gitAutoFetch && root !== null ? run("fetch", true) : Promise.resolve();
      void next.finally(scheduleAutoFetch);
    }, AUTO_FETCH_MS);
  };

  return {
    fetch: () => run("fetch"),
    pull: () => run("pull"),
    push: () => run("push"),
    /** Ends the running operation: Git's whole process group is stopped. */
    stop: async () => {
      if (running === null) {
        stopWanted = get().gitRemote !== null;
        return;
      }
      await running.end();
    },
    /** The person's answer to Git's question; null declines it. */
    answer: async (answer: string | null) => {
      const question = get().gitQuestion;
      if (question === null || running === null) return;
      set({ gitQuestion: null });
      const args =
        answer === null
          ? { stream: running.id, id: String(question.id) }
          : { stream: running.id, id: String(question.id), answer };
      try {
        await services.backend.invoke("git_remote_answer", args);
      } catch {
        // The run ended meanwhile: its end says what happened.
      }
    },
    setAutoFetch: (gitAutoFetch: boolean) => set({ gitAutoFetch }),
    /** Starts the quiet fetches; each waits for the last to end. */
    startAutoFetch: scheduleAutoFetch,
  };
}
