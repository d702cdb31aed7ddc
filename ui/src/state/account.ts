import type { AccountProvider } from "../services/accountClient";
import type { AccountDeps, AccountFlows, AccountState, AuthMode } from "./accountFlows";
import type { Preferences } from "./preferences";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The account page and the preference sync. The fields live here; the requests behind the actions
// are loaded with the first use of the account, so the page's first chunk stays small.

export type { AccountMessage, AccountState, AuthMode } from "./accountFlows";

/** The panel's own fields; they go back to these values when the page is left. */
const PANEL_FIELDS = {
  accountUser: null,
  authMode: "login",
  authEmail: "",
  authPassword: "",
  authBusy: false,
  authMessage: null,
} satisfies Partial<AccountState>;

export function initialAccount(): AccountState {
  return {
    accountService: "pending",
    accountConfigError: "",
    ...PANEL_FIELDS,
    accountPollCount: 180,
    accountPollInterval: 1000,
  };
}

type Request = "connectAccount" | "signInWithEmail" | "signOutAccount";

export function accountActions(
  store: Slice<AccountState & Preferences>,
  services: WorkbenchServices,
  deps: AccountDeps,
) {
  const set = store.setState;
  let flows: AccountFlows | null = null;
  let loading: Promise<AccountFlows> | null = null;
  const load = () =>
    (loading ??= import("./accountFlows").then(
      (module) => (flows = module.accountFlows(store, services, deps)),
    ));
  const later = (name: Request | "saveToCloud" | "loadFromCloud") => async () =>
    (await load())[name]();
  // Whether the page is shown; an opening that waits for the requests' module checks it.
  let shown = false;

  return {
    /** Makes the account client (once per page load). */
    connectAccount: later("connectAccount"),

    /** The page is shown: read the current user and follow sign-ins and sign-outs. */
    openAccountPage: async () => {
      shown = true;
      const made = await load();
      if (shown) await made.openAccountPage();
    },

    /** The page is left: stop following the session and forget the page's fields. */
    closeAccountPage: () => {
      shown = false;
      flows?.closeAccountPage();
      set({ ...PANEL_FIELDS });
    },

    setAuthMode: (authMode: AuthMode) => set({ authMode, authMessage: null }),
    setAuthEmail: (authEmail: string) => set({ authEmail }),
    setAuthPassword: (authPassword: string) => set({ authPassword }),

    signInWithEmail: later("signInWithEmail"),
    signInWithProvider: async (provider: AccountProvider) =>
      (await load()).signInWithProvider(provider),
    signOutAccount: later("signOutAccount"),
    saveToCloud: later("saveToCloud"),
    loadFromCloud: later("loadFromCloud"),
  };
}
