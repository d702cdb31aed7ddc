import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The home tab.

export interface HomeState {
  /** The home tab fills the editor area. */
  homeVisible: boolean;
}

/** The home page lists this many of the recent folders. */
export const HOME_RECENT_COUNT = 5;

export function initialHome(): HomeState {
  return { homeVisible: true };
}

/** The recent folders the home page lists: the newest few. */
export function homeRecentFolders(recentFolders: readonly string[]): string[] {
  return recentFolders.slice(0, HOME_RECENT_COUNT);
}

export function homeActions(store: Slice<HomeState>, _services: WorkbenchServices) {
  return {
    showHome: () => store.setState({ homeVisible: true }),
    hideHome: () => store.setState({ homeVisible: false }),
  };
}
