import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The Git panel.

/** No fields yet; the Git panel adds its own. */
export type GitState = Record<never, never>;

export function initialGit(): GitState {
  return {};
}

export function gitActions(_store: Slice<GitState>, _services: WorkbenchServices) {
  return {};
}
