import type { AccountTextKey } from "../i18n/account";
import { isLocale } from "../i18n/locale";
import {
  connectAccount,
  type AccountConnection,
  type AccountPort,
  type AccountProvider,
  type AccountUser,
} from "../services/accountClient";
import { isThemeId, pickPreferences, type Preferences } from "./preferences";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The account page's requests: sign-in by password or in the browser, sign-out, and saving or
// loading the 11 preferences to and from the account service. Loaded with the first use of the
// account (see account.ts, which owns the fields and their initial values).

export type AuthMode = "login" | "register";

/** A status text: an account text (with the service's message in place of "{detail}"), or a
 * message of the service shown as it is. */
export type AccountMessage = { key: AccountTextKey; detail?: string } | { text: string };

export interface AccountState {
  /** Whether the account client exists: "pending" until the program's settings are read. */
  accountService: "pending" | "ready" | "off";
  /** Why the account settings could not be used; "" when they could. */
  accountConfigError: string;
  // The panel's own fields; they go back to their initial values when the page is left.
  accountUser: AccountUser | null;
  authMode: AuthMode;
  authEmail: string;
  authPassword: string;
  authBusy: boolean;
  authMessage: AccountMessage | null;
  /** The browser sign-in asks the loopback listener this many times, this far apart. */
  accountPollCount: number;
  accountPollInterval: number;
}

export const MIN_PASSWORD = 6;
const AZURE_SCOPES = "email openid profile";
const CLOUD_FONTS = ["Cascadia Code", "Consolas", "JetBrains Mono"];
const CLOUD_SWITCHES = [
  "compactMode",
  "minimap",
  "wordWrap",
  "showLineNumbers",
  "smoothCaret",
  "renderWhitespace",
] as const;

/** The avatar's letter: the e-mail's first character in upper case, "U" without an e-mail. */
export function avatarLetter(email: string): string {
  const first = [...email][0];
  return first === undefined ? "U" : first.toUpperCase();
}

/** Whether the sign-in form may be sent. */
export function canSubmit(state: Pick<AccountState, "authBusy" | "authEmail" | "authPassword">) {
  return !state.authBusy && state.authEmail !== "" && state.authPassword.length >= MIN_PASSWORD;
}

/**
 * The preferences after loading a cloud record: each field is taken from the record only when it
 * is valid there; an invalid or missing indent width means 2.
 */
export function cloudPreferences(
  record: Record<string, unknown>,
  current: Preferences,
): Preferences {
  const next = pickPreferences(current);
  if (isThemeId(record.theme)) next.theme = record.theme;
  for (const field of CLOUD_SWITCHES) {
    const value = record[field];
    if (typeof value === "boolean") next[field] = value;
  }
  const size = record.fontSize;
  if (typeof size === "number" && size >= 11 && size <= 26) next.fontSize = size;
  next.tabSize = record.tabSize === 4 ? 4 : 2;
  if (isLocale(record.locale)) next.locale = record.locale;
  if (typeof record.editorFont === "string" && CLOUD_FONTS.includes(record.editorFont)) {
    next.editorFont = record.editorFont;
  }
  return next;
}

type AccountSlice = Slice<AccountState & Preferences>;

export interface AccountDeps {
  /** Applies preferences to the workbench (stored locally, the workbench re-themed). */
  applyPreferences(preferences: Preferences): void;
  /** The account client of this page load; made on the first call. */
  connect?: () => Promise<AccountConnection>;
  /** The time of a save, ISO 8601 in UTC. */
  now?: () => string;
}

export type AccountFlows = ReturnType<typeof accountFlows>;

export function accountFlows(store: AccountSlice, services: WorkbenchServices, deps: AccountDeps) {
  const set = store.setState;
  const connect = deps.connect ?? (() => connectAccount(services.backend));
  const now = deps.now ?? (() => new Date().toISOString());
  let connection: Promise<AccountConnection> | null = null;
  // Each showing of the page has its number; replies for an earlier showing are dropped.
  let showing = 0;
  let shown = false;
  let unsubscribe: (() => void) | null = null;

  const client = async (): Promise<AccountPort | null> => {
    if (connection === null) {
      connection = connect().then(
        (made) => {
          set({
            accountService: made.port === null ? "off" : "ready",
            accountConfigError: made.error,
          });
          return made;
        },
        (failure: unknown) => {
          const error = failure instanceof Error ? failure.message : String(failure);
          set({ accountService: "off", accountConfigError: error });
          return { port: null, error };
        },
      );
    }
    return (await connection).port;
  };

  /** Runs one request of the page: busy while it runs, its results dropped once the page is left. */
  const request = async (
    work: (port: AccountPort, current: () => boolean) => Promise<AccountMessage | null>,
    busyMessage: AccountMessage | null = null,
  ) => {
    const port = await client();
    if (port === null || store.getState().authBusy) return;
    const mine = showing;
    const current = () => shown && mine === showing;
    // Without the page shown the request still runs, but leaves the page's fields alone.
    if (current()) set({ authBusy: true, authMessage: busyMessage });
    const message = await work(port, current);
    if (current()) set({ authBusy: false, authMessage: message });
  };

  const pause = (ms: number) =>
    new Promise<void>((resolve) => services.timers.setTimeout(resolve, ms));

  const signedInUser = (port: AccountPort | null) => {
    const user = store.getState().accountUser;
    return port === null || user === null ? null : user;
  };

  return {
    /** Makes the account client (once per page load). */
    connectAccount: async () => {
      await client();
    },

    /** The page is shown: read the current user and follow sign-ins and sign-outs. */
    openAccountPage: async () => {
      if (shown) return;
      shown = true;
      const mine = ++showing;
      const port = await client();
      if (port === null || !shown || mine !== showing) return;
      // A notice of the session is newer than a current-user reply asked for before it: a
      // sign-out right after the page opens must not be undone by the slower reply.
      let notices = 0;
      unsubscribe = port.watchUser((user) => {
        notices++;
        if (shown && mine === showing) set({ accountUser: user });
      });
      const asked = notices;
      const reply = await port.currentUser();
      if (!shown || mine !== showing) return;
      if (!reply.ok) set({ authMessage: { text: reply.error } });
      else if (notices === asked) set({ accountUser: reply.value });
    },

    /** The page is left: stop following the session; replies still on their way are dropped. */
    closeAccountPage: () => {
      shown = false;
      showing++;
      unsubscribe?.();
      unsubscribe = null;
    },

    signInWithEmail: () =>
      request(async (port, current) => {
        const { authMode, authEmail, authPassword } = store.getState();
        const email = authEmail.trim();
        if (authMode === "login") {
          const reply = await port.signIn(email, authPassword);
          if (!reply.ok) return { text: reply.error };
          if (current()) set({ authPassword: "" });
          return { key: "signedIn" };
        }
        const reply = await port.signUp(email, authPassword);
        if (!reply.ok) return { text: reply.error };
        if (current()) set({ authPassword: "" });
        return { key: reply.value.session ? "signedIn" : "confirmEmail" };
      }),

    signInWithProvider: (provider: AccountProvider) =>
      request(
        async (port) => {
          const { backend } = services;
          const failed = (detail: string): AccountMessage => ({ key: "signInFailed", detail });
          try {
            const redirect = await backend.invoke("oauth_start");
            const scopes = provider === "azure" ? AZURE_SCOPES : undefined;
            const address = await port.providerAddress(provider, redirect, scopes);
            if (!address.ok) return failed(address.error);
            if (address.value === "") return { key: "noAddress" };
            await backend.invoke("shell:open_url", { url: address.value });
            const { accountPollCount, accountPollInterval } = store.getState();
            let code = "";
            for (let poll = 0; poll < accountPollCount && code === ""; poll++) {
              await pause(accountPollInterval);
              code = (await backend.invoke("oauth_poll")) ?? "";
            }
            if (code === "") return { key: "timedOut" };
            const exchange = await port.exchangeCode(code);
            return exchange.ok ? { key: "signedIn" } : failed(exchange.error);
          } catch (failure) {
            return failed(failure instanceof Error ? failure.message : String(failure));
          }
        },
        { key: "openingBrowser" },
      ),

    signOutAccount: () =>
      request(async (port) => {
        const reply = await port.signOut();
        return reply.ok ? { key: "signedOut" } : { text: reply.error };
      }),

    saveToCloud: async () => {
      const user = signedInUser(await client());
      if (user === null) return;
      await request(async (port) => {
        const reply = await port.saveRow({
          user_id: user.id,
          preferences: { ...pickPreferences(store.getState()) },
          updated_at: now(),
        });
        return reply.ok ? { key: "saved" } : { key: "saveFailed", detail: reply.error };
      });
    },

    loadFromCloud: async () => {
      const user = signedInUser(await client());
      if (user === null) return;
      await request(async (port, current) => {
        const reply = await port.loadPreferences(user.id);
        if (!reply.ok) return { key: "loadFailed", detail: reply.error };
        const record = reply.value;
        if (typeof record !== "object" || record === null || Array.isArray(record)) {
          return { key: "nothingStored" };
        }
        if (!current()) return null;
        deps.applyPreferences(
          cloudPreferences(record as Record<string, unknown>, pickPreferences(store.getState())),
        );
        return { key: "applied" };
      });
    },
  };
}
