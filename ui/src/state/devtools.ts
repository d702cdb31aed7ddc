import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The developer tools panel.

export interface DevtoolsState {
  devToolsOpen: boolean;
}

export function initialDevtools(): DevtoolsState {
  return { devToolsOpen: false };
}

export function devtoolsActions(_store: Slice<DevtoolsState>, _services: WorkbenchServices) {
  return {};
}
