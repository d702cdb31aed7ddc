import type { GitState } from "./git";

// What the Git view's commit box needs: loaded with the view, not with the page.

/** The commit box takes at most this many characters. */
export const COMMIT_MESSAGE_MAX = 180;

/** The commit button is enabled when nothing runs, the message is not blank and a file is staged. */
export function canCommit(state: GitState): boolean {
  return (
    !state.gitBusy &&
    state.commitMessage.trim() !== "" &&
    (state.gitOverview?.files.some((entry) => entry.staged) ?? false)
  );
}
