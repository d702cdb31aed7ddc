import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The account panel and the preference sync.

/** No fields yet; the account panel adds its own. */
export type AccountState = Record<never, never>;

export function initialAccount(): AccountState {
  return {};
}

export function accountActions(_store: Slice<AccountState>, _services: WorkbenchServices) {
  return {};
}
