import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The home tab.

export interface HomeState {
  /** The home tab fills the editor area. */
  homeVisible: boolean;
}

export function initialHome(): HomeState {
  return { homeVisible: true };
}

export function homeActions(store: Slice<HomeState>, _services: WorkbenchServices) {
  return {
    showHome: () => store.setState({ homeVisible: true }),
  };
}
