import type { SupabaseClient, User } from "@supabase/supabase-js";
import type { Backend } from "./backend";

// The account service's client, reached through a narrow port. The client library is large, so it
// is loaded on first use rather than with the page; the client is made once per page load from the
// settings the program supplies. Every operation answers with a value: a result or the service's
// error message, never a throw.

/** The signed-in user as the page shows it. */
export interface AccountUser {
  id: string;
  email: string;
  /** The sign-in provider recorded in the user's app metadata, "" when none. */
  provider: string;
}

export type Outcome<T> = { ok: true; value: T } | { ok: false; error: string };

export type AccountProvider = "google" | "azure";

/** One row of the synced preferences. */
export interface PreferencesRow {
  user_id: string;
  preferences: Record<string, unknown>;
  updated_at: string;
}

export interface AccountPort {
  currentUser(): Promise<Outcome<AccountUser | null>>;
  /** Calls the listener with the user (or null) after every sign-in, sign-out and refresh. */
  watchUser(listener: (user: AccountUser | null) => void): () => void;
  signIn(email: string, password: string): Promise<Outcome<null>>;
  /** `session` is false when the service asks for the e-mail to be confirmed first. */
  signUp(email: string, password: string): Promise<Outcome<{ session: boolean }>>;
  /** The provider's authorisation address, "" when the service gave none. */
  providerAddress(
    provider: AccountProvider,
    redirectTo: string,
    scopes: string | undefined,
  ): Promise<Outcome<string>>;
  exchangeCode(code: string): Promise<Outcome<null>>;
  signOut(): Promise<Outcome<null>>;
  saveRow(row: PreferencesRow): Promise<Outcome<null>>;
  /** The stored preferences of the user; null when there is no row or it holds none. */
  loadPreferences(userId: string): Promise<Outcome<unknown>>;
}

/** The client, or null when the service is not configured; `error` explains a broken setting. */
export interface AccountConnection {
  port: AccountPort | null;
  error: string;
}

export const PREFERENCES_TABLE = "user_preferences";

function failureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === "object" && failure !== null && "message" in failure) {
    return String((failure as { message: unknown }).message);
  }
  return String(failure);
}

/** Runs one call of the client; a returned error or a throw becomes a failed outcome. */
async function attempt<T>(call: () => Promise<Outcome<T>>): Promise<Outcome<T>> {
  try {
    return await call();
  } catch (failure) {
    return { ok: false, error: failureText(failure) };
  }
}

const done = <T>(value: T): Outcome<T> => ({ ok: true, value });
const failed = (error: { message: string }): Outcome<never> => ({
  ok: false,
  error: error.message,
});

function userOf(user: User | null | undefined): AccountUser | null {
  if (user === null || user === undefined) return null;
  const provider = user.app_metadata?.provider;
  return {
    id: user.id,
    email: user.email ?? "",
    provider: typeof provider === "string" ? provider : "",
  };
}

/** The port over a Supabase client. */
export function supabasePort(client: SupabaseClient): AccountPort {
  const auth = client.auth;
  return {
    currentUser: () =>
      attempt(async () => {
        const { data, error } = await auth.getUser();
        // Without a session the client answers with an error of its own; that is "no user".
        if (error !== null)
          return error.name === "AuthSessionMissingError" ? done(null) : failed(error);
        return done(userOf(data.user));
      }),
    watchUser: (listener) => {
      try {
        const { data } = auth.onAuthStateChange((_event, session) =>
          listener(userOf(session?.user)),
        );
        return () => data.subscription.unsubscribe();
      } catch {
        return () => {};
      }
    },
    signIn: (email, password) =>
      attempt(async () => {
        const { error } = await auth.signInWithPassword({ email, password });
        return error === null ? done(null) : failed(error);
      }),
    signUp: (email, password) =>
      attempt(async () => {
        const { data, error } = await auth.signUp({ email, password });
        return error === null ? done({ session: data.session !== null }) : failed(error);
      }),
    providerAddress: (provider, redirectTo, scopes) =>
      attempt(async () => {
        const { data, error } = await auth.signInWithOAuth({
          provider,
          options: { redirectTo, skipBrowserRedirect: true, ...(scopes ? { scopes } : {}) },
        });
        return error === null ? done(data.url ?? "") : failed(error);
      }),
    exchangeCode: (code) =>
      attempt(async () => {
        const { error } = await auth.exchangeCodeForSession(code);
        return error === null ? done(null) : failed(error);
      }),
    signOut: () =>
      attempt(async () => {
        // Only this computer's session ends; the user stays signed in elsewhere.
        const { error } = await auth.signOut({ scope: "local" });
        return error === null ? done(null) : failed(error);
      }),
    saveRow: (row) =>
      attempt(async () => {
        const { error } = await client
          .from(PREFERENCES_TABLE)
          .upsert(row, { onConflict: "user_id" });
        return error === null ? done(null) : failed(error);
      }),
    loadPreferences: (userId) =>
      attempt(async () => {
        const { data, error } = await client
          .from(PREFERENCES_TABLE)
          .select("preferences")
          .eq("user_id", userId)
          .limit(1);
        if (error !== null) return failed(error);
        const row: unknown = Array.isArray(data) ? data[0] : undefined;
        const preferences =
          typeof row === "object" && row !== null && "preferences" in row ? row.preferences : null;
        return done(preferences ?? null);
      }),
  };
}

/** Reads the settings and makes the client; never throws. */
async function connect(backend: Backend): Promise<AccountConnection> {
  let url = "";
  let key = "";
  try {
    const config = await backend.invoke("account_config");
    if (config.error !== null && config.error !== "") return { port: null, error: config.error };
    url = config.url.trim();
    key = config.publishableKey.trim();
  } catch (failure) {
    // Outside the program's window there are no settings and so no account.
    if (backend.inHost === false) return { port: null, error: "" };
    return { port: null, error: failureText(failure) };
  }
  if (url === "" || key === "") return { port: null, error: "" };
  try {
    const { createClient } = await import("@supabase/supabase-js");
    const client = createClient(url, key, {
      auth: {
        autoRefreshToken: true,
        persistSession: true,
        detectSessionInUrl: false,
        flowType: "pkce",
      },
    });
    return { port: supabasePort(client), error: "" };
  } catch (failure) {
    return { port: null, error: failureText(failure) };
  }
}

const connections = new WeakMap<Backend, Promise<AccountConnection>>();

/** The one client of the page load for this back end, made on the first call. */
export function connectAccount(backend: Backend): Promise<AccountConnection> {
  let connection = connections.get(backend);
  if (connection === undefined) {
    connection = connect(backend);
    connections.set(backend, connection);
  }
  return connection;
}
