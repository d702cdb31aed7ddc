import { describe, expect, it } from "vitest";
import { accountText } from "../i18n/account";
import type { AccountPort, AccountUser, Outcome, PreferencesRow } from "../services/accountClient";
import { memoryStore } from "../services/storage";
import { accountActions, type AccountMessage } from "./account";
import { avatarLetter, canSubmit, cloudPreferences } from "./accountFlows";
import { PREFERENCE_FIELDS, pickPreferences, type Preferences } from "./preferences";
import { manualTimers, tableBackend, testServices } from "./testSupport";
import { createInitialState, createWorkbenchStore, workbenchActions } from "./workbench";

const ok = <T>(value: T): Outcome<T> => ({ ok: true, value });
const failed = (error: string): Outcome<never> => ({ ok: false, error });
const USER: AccountUser = { id: "u-1", email: "ann@example.com", provider: "" };

/** A port answering from the given replies; it records what it was asked. */
function fakePort(replies: Partial<AccountPort> = {}) {
  const calls: [string, unknown[]][] = [];
  let listener: ((user: AccountUser | null) => void) | null = null;
  const record =
    <A extends unknown[], R>(name: string, reply: (...args: A) => Promise<R>) =>
    (...args: A) => {
      calls.push([name, args]);
      return reply(...args);
    };
  const port: AccountPort = {
    currentUser: record("currentUser", replies.currentUser ?? (async () => ok(null))),
    watchUser: (next) => {
      listener = next;
      return () => (listener = null);
    },
    signIn: record("signIn", replies.signIn ?? (async () => ok(null))),
    signUp: record("signUp", replies.signUp ?? (async () => ok({ session: true }))),
    providerAddress: record(
      "providerAddress",
      replies.providerAddress ?? (async () => ok("https://id.example/authorize")),
    ),
    exchangeCode: record("exchangeCode", replies.exchangeCode ?? (async () => ok(null))),
    signOut: record("signOut", replies.signOut ?? (async () => ok(null))),
    saveRow: record("saveRow", replies.saveRow ?? (async () => ok(null))),
    loadPreferences: record("loadPreferences", replies.loadPreferences ?? (async () => ok(null))),
  };
  return { port, calls, notify: (user: AccountUser | null) => listener?.(user) };
}

/** Lets every pending promise and module load finish. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function setup(
  port: AccountPort | null,
  handlers: Parameters<typeof tableBackend>[0] = {},
  error = "",
) {
  const store = createWorkbenchStore(createInitialState(memoryStore()));
  const backend = tableBackend(handlers);
  const timers = manualTimers();
  const { services } = testServices(store, backend, { timers });
  const settings = workbenchActions(store, services).settings;
  const account = accountActions(store, services, {
    applyPreferences: settings.applyPreferences,
    connect: async () => ({ port, error }),
    now: () => "2026-12-15T22:00:00.000Z",
  });
  const message = () => {
    const shown: AccountMessage | null = store.getState().authMessage;
    if (shown === null) return "";
    return "key" in shown ? accountText("ru", shown.key, shown.detail) : shown.text;
  };
  return { store, account, backend, timers, message };
}

async function signedIn(port: AccountPort, handlers: Parameters<typeof tableBackend>[0] = {}) {
  const made = setup(port, handlers);
  await made.account.openAccountPage();
  made.store.setState({ accountUser: USER });
  return made;
}

describe("a cloud record", () => {
  const current: Preferences = {
    ...pickPreferences(createInitialState(memoryStore())),
    theme: "violet",
    fontSize: 15,
    tabSize: 4,
    locale: "ru",
    editorFont: "Consolas",
    minimap: true,
  };
  it.each<[string, Record<string, unknown>, Partial<Preferences>]>([
    ["font size 28 keeps the current size", { fontSize: 28, tabSize: 4 }, { fontSize: 15 }],
    ["font size 26 is taken", { fontSize: 26, tabSize: 4 }, { fontSize: 26 }],
    ["font size 11 is taken", { fontSize: 11, tabSize: 4 }, { fontSize: 11 }],
    ["font size 10 keeps", { fontSize: 10, tabSize: 4 }, { fontSize: 15 }],
    ["a font size as text keeps", { fontSize: "20", tabSize: 4 }, { fontSize: 15 }],
    ["a missing indent width means 2", {}, { tabSize: 2 }],
    ["an indent width of 8 means 2", { tabSize: 8 }, { tabSize: 2 }],
    ["an indent width of 4 is taken", { tabSize: 4 }, { tabSize: 4 }],
    ["an unknown theme keeps the current one", { theme: "neon" }, { theme: "violet" }],
    ["a known theme is taken", { theme: "ocean" }, { theme: "ocean" }],
    ["an unknown language keeps", { locale: "de" }, { locale: "ru" }],
    ["a known language is taken", { locale: "uk" }, { locale: "uk" }],
    ["an unknown font keeps", { editorFont: "Comic Sans" }, { editorFont: "Consolas" }],
    ["a known font is taken", { editorFont: "JetBrains Mono" }, { editorFont: "JetBrains Mono" }],
    ["a switch given as text keeps", { minimap: "no" }, { minimap: true }],
    ["a switch given as a boolean is taken", { minimap: false }, { minimap: false }],
  ])("%s", (_name, record, expected) => {
    expect(cloudPreferences(record, current)).toMatchObject(expected);
  });
});

describe("the form and the profile", () => {
  it.each([
    ["ann@example.com", "A"],
    ["Örjan@example.com", "Ö"],
    ["", "U"],
  ])("the avatar of %j shows %j", (email, letter) => {
    expect(avatarLetter(email)).toBe(letter);
  });

  it.each<[string, string, boolean, boolean]>([
    ["a@b.c", "12345", false, false],
    ["a@b.c", "123456", false, true],
    ["", "123456", false, false],
    ["a@b.c", "123456", true, false],
  ])("e-mail %j, password %j, busy %j: may send %j", (authEmail, authPassword, authBusy, may) => {
    expect(canSubmit({ authEmail, authPassword, authBusy })).toBe(may);
  });
});

describe("password sign-in and registration", () => {
  it.each<[string, "login" | "register", Partial<AccountPort>, string, boolean]>([
    ["login", "login", {}, "Вход выполнен. Теперь можно синхронизировать настройки.", true],
    [
      "registration needing confirmation",
      "register",
      { signUp: async () => ok({ session: false }) },
      "Проверь почту и подтверди регистрацию. Затем войди.",
      true,
    ],
    [
      "registration with a session",
      "register",
      {},
      "Вход выполнен. Теперь можно синхронизировать настройки.",
      true,
    ],
    [
      "a refused login",
      "login",
      { signIn: async () => failed("Invalid login credentials") },
      "Invalid login credentials",
      false,
    ],
  ])("%s", async (_name, mode, replies, text, emptied) => {
    const { port, calls } = fakePort(replies);
    const { store, account, message } = setup(port);
    await account.openAccountPage();
    account.setAuthMode(mode);
    account.setAuthEmail("  ann@example.com ");
    account.setAuthPassword("secret 1");
    await account.signInWithEmail();
    expect(calls.at(-1)).toEqual([
      mode === "login" ? "signIn" : "signUp",
      ["ann@example.com", "secret 1"],
    ]);
    expect(message()).toBe(text);
    expect(store.getState()).toMatchObject({
      authBusy: false,
      authEmail: "  ann@example.com ",
      authPassword: emptied ? "" : "secret 1",
      accountUser: null,
    });
  });
});

describe("the browser sign-in", () => {
  /** Runs the sign-in, letting the hand timers go by one interval at a time. */
  async function run(
    made: ReturnType<typeof setup>,
    provider: "google" | "azure" = "google",
    ticks = 200,
  ) {
    const done = made.account.signInWithProvider(provider);
    for (let tick = 0; tick < ticks; tick++) {
      await settle();
      made.timers.advance(1000);
    }
    await done;
  }
  const polls = (made: ReturnType<typeof setup>) =>
    made.backend.calls.filter(([cmd]) => cmd === "oauth_poll").length;

  it("exchanges the code of the third poll and opens the address in the browser", async () => {
    const { port, calls } = fakePort();
    let poll = 0;
    const made = setup(port, {
      oauth_start: () => "http://127.0.0.1:47839/callback",
      oauth_poll: () => (++poll === 3 ? "the-code" : null),
    });
    await made.account.openAccountPage();
    await run(made, "azure");
    expect(polls(made)).toBe(3);
    expect(calls).toContainEqual([
      "providerAddress",
      ["azure", "http://127.0.0.1:47839/callback", "email openid profile"],
    ]);
    expect(calls.at(-1)).toEqual(["exchangeCode", ["the-code"]]);
    expect(made.backend.calls).toContainEqual([
      "shell:open_url",
      { url: "https://id.example/authorize" },
    ]);
    expect(made.message()).toBe("Вход выполнен. Теперь можно синхронизировать настройки.");
    expect(made.store.getState().authBusy).toBe(false);
  });

  it("gives up after the 180th poll without a code", async () => {
    const { port, calls } = fakePort();
    const made = setup(port, {
      oauth_start: () => "http://127.0.0.1:47839/callback",
      oauth_poll: () => null,
    });
    await made.account.openAccountPage();
    await run(made, "google", 190);
    expect(polls(made)).toBe(180);
    expect(calls).toContainEqual([
      "providerAddress",
      ["google", "http://127.0.0.1:47839/callback", undefined],
    ]);
    expect(calls.map(([name]) => name)).not.toContain("exchangeCode");
    expect(made.message()).toBe(
      "Ошибка входа: Время входа истекло или вход отменён Проверь OAuth Providers и Redirect URLs в Supabase.",
    );
  });

  it.each<[string, Parameters<typeof tableBackend>[0], Partial<AccountPort>, string]>([
    [
      "a failed listener start",
      {
        oauth_start: () => {
          throw new Error("port 47839 is in use");
        },
      },
      {},
      "Ошибка входа: port 47839 is in use Проверь OAuth Providers и Redirect URLs в Supabase.",
    ],
    [
      "a reply without an address",
      { oauth_start: () => "http://127.0.0.1:47839/callback" },
      { providerAddress: async () => ok("") },
      "Ошибка входа: Supabase не вернул ссылку для входа Проверь OAuth Providers и Redirect URLs в Supabase.",
    ],
    [
      "a refused exchange",
      { oauth_start: () => "http://127.0.0.1:47839/callback", oauth_poll: () => "code" },
      { exchangeCode: async () => failed("invalid flow state") },
      "Ошибка входа: invalid flow state Проверь OAuth Providers и Redirect URLs в Supabase.",
    ],
  ])("reports %s", async (_name, handlers, replies, text) => {
    const made = setup(fakePort(replies).port, handlers);
    await made.account.openAccountPage();
    await run(made, "google", 3);
    expect(made.message()).toBe(text);
    expect(made.store.getState().authBusy).toBe(false);
  });

  it("goes on after the page is left, without a message", async () => {
    const { port, calls } = fakePort();
    const made = setup(port, {
      oauth_start: () => "http://127.0.0.1:47839/callback",
      oauth_poll: () => "code",
    });
    await made.account.openAccountPage();
    const done = made.account.signInWithProvider("google");
    await settle();
    made.account.closeAccountPage();
    made.timers.advance(1000);
    await done;
    expect(calls.at(-1)).toEqual(["exchangeCode", ["code"]]);
    expect(made.store.getState()).toMatchObject({ authMessage: null, authBusy: false });
  });
});

describe("saving and loading the preferences", () => {
  it("saves the 11 preferences with the user's id and the time, and nothing else", async () => {
    const { port, calls } = fakePort();
    const made = await signedIn(port);
    made.store.setState({ locale: "uk", fontSize: 19, aiModel: "llama3" });
    await made.account.saveToCloud();
    const row = calls.at(-1)?.[1][0] as PreferencesRow;
    expect(Object.keys(row).sort()).toEqual(["preferences", "updated_at", "user_id"]);
    expect(row.user_id).toBe("u-1");
    expect(row.updated_at).toBe("2026-12-15T22:00:00.000Z");
    expect(Object.keys(row.preferences).sort()).toEqual([...PREFERENCE_FIELDS].sort());
    expect(row.preferences).toMatchObject({ locale: "uk", fontSize: 19 });
    expect(made.message()).toBe("Настройки сохранены в Supabase.");
  });

  it("names the SQL folder when a save fails", async () => {
    const made = await signedIn(fakePort({ saveRow: async () => failed("relation missing") }).port);
    await made.account.saveToCloud();
    expect(made.message()).toBe(
      "Не удалось сохранить: relation missing. Проверь SQL из папки supabase.",
    );
  });

  it.each<[string, Outcome<unknown>, string]>([
    ["a failed read", failed("JWT expired"), "Не удалось загрузить: JWT expired"],
    ["no row", ok(null), "В облаке пока нет сохранённых настроек."],
    ["a record that is not an object", ok("text"), "В облаке пока нет сохранённых настроек."],
  ])("reports %s", async (_name, reply, text) => {
    const made = await signedIn(fakePort({ loadPreferences: async () => reply }).port);
    const before = pickPreferences(made.store.getState());
    await made.account.loadFromCloud();
    expect(made.message()).toBe(text);
    expect(pickPreferences(made.store.getState())).toEqual(before);
    expect(made.store.getState().authBusy).toBe(false);
  });

  it("applies a loaded record field by field", async () => {
    const record = { theme: "neon", fontSize: 28, locale: "en", wordWrap: true };
    const { port, calls } = fakePort({ loadPreferences: async () => ok(record) });
    const made = await signedIn(port);
    made.store.setState({ theme: "rose", fontSize: 16, tabSize: 4, wordWrap: false });
    await made.account.loadFromCloud();
    expect(calls.at(-1)).toEqual(["loadPreferences", ["u-1"]]);
    expect(made.store.getState()).toMatchObject({
      theme: "rose",
      fontSize: 16,
      tabSize: 2,
      locale: "en",
      wordWrap: true,
    });
    expect(made.message()).toBe("Облачные настройки применены.");
  });

  it("signs out and keeps the local preferences", async () => {
    const made = await signedIn(fakePort().port);
    made.store.setState({ fontSize: 21 });
    await made.account.signOutAccount();
    expect(made.message()).toBe("Вы вышли из аккаунта. Локальные настройки сохранены.");
    expect(made.store.getState().fontSize).toBe(21);
  });
});

describe("the page's lifetime", () => {
  it("follows the session only while the page is shown and forgets its fields when left", async () => {
    const { port, notify } = fakePort({ currentUser: async () => ok(USER) });
    const { store, account } = setup(port);
    notify(USER);
    expect(store.getState().accountUser).toBeNull();
    await account.openAccountPage();
    expect(store.getState()).toMatchObject({ accountService: "ready", accountUser: USER });
    notify(null);
    expect(store.getState().accountUser).toBeNull();
    account.setAuthMode("register");
    account.setAuthEmail("ann@example.com");
    account.closeAccountPage();
    notify(USER);
    expect(store.getState()).toMatchObject({
      accountUser: null,
      authMode: "login",
      authEmail: "",
    });
  });

  it("drops a current-user reply that arrives after the page was left", async () => {
    let answer: (reply: Outcome<AccountUser | null>) => void = () => {};
    const { port } = fakePort({ currentUser: () => new Promise((resolve) => (answer = resolve)) });
    const { store, account } = setup(port);
    const opening = account.openAccountPage();
    await settle();
    account.closeAccountPage();
    answer(ok(USER));
    await opening;
    expect(store.getState().accountUser).toBeNull();
  });

  it("keeps a sign-out noticed while the current-user reply was on its way", async () => {
    let answer: (reply: Outcome<AccountUser | null>) => void = () => {};
    const { port, notify } = fakePort({
      currentUser: () => new Promise((resolve) => (answer = resolve)),
    });
    const { store, account } = setup(port);
    const opening = account.openAccountPage();
    await settle();
    notify(USER);
    notify(null);
    answer(ok(USER));
    await opening;
    expect(store.getState().accountUser).toBeNull();
  });

  it("runs a request made while the page is hidden without touching the page's fields", async () => {
    const { port, calls } = fakePort();
    const { store, account } = setup(port);
    store.setState({ accountUser: USER });
    await account.saveToCloud();
    expect(calls.at(-1)?.[0]).toBe("saveRow");
    expect(store.getState()).toMatchObject({ authBusy: false, authMessage: null });
  });

  it("without a client does nothing and says why when the settings were broken", async () => {
    const { store, account, backend } = setup(null, {}, "account.json: not valid JSON");
    await account.openAccountPage();
    account.setAuthEmail("ann@example.com");
    account.setAuthPassword("secret 1");
    await account.signInWithEmail();
    await account.signInWithProvider("google");
    expect(backend.calls).toEqual([]);
    expect(store.getState()).toMatchObject({
      accountService: "off",
      accountConfigError: "account.json: not valid JSON",
      authMessage: null,
      authBusy: false,
    });
  });
});
