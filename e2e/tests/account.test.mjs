// The account page in the real window against the loopback account service and its PostgreSQL:
// the not-configured state, password sign-in with a save and a load of the preferences, the
// browser sign-in through the loopback listener, and a browser sign-in that never gets a code.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { startAccountService } from "../lib/accountService.mjs";
import { fakeBrowserEnv, launchApp, makeTempDir } from "../lib/harness.mjs";
import { startPostgres } from "../lib/postgres.mjs";

const CALLBACK = "http://127.0.0.1:47839/callback";
const textOf = (
  selector,
) => `const node = document.querySelector(${JSON.stringify(selector)});
  return node ? node.textContent.trim() : null;`;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls a function of the test's side until it returns a value (undefined when it never does).
async function poll(check, timeout = 30000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = check();
    if (value || Date.now() > deadline) return value;
    await sleep(100);
  }
}

async function openAccountPage(app) {
  await app.execute(
    'window.__veltrane.setState({ settingsOpen: true, settingsTab: "account" })',
  );
  await app.waitFor('return document.querySelector(".account-pill") !== null', {
    what: "the account page",
  });
}

// The status box (role status) of the account page shows exactly this text.
async function waitForStatus(app, expected) {
  await app.waitFor(
    `const box = document.querySelector('.account-panel [role="status"]');
     return box !== null && box.textContent.trim() === ${JSON.stringify(expected)};`,
    { timeout: 60000, what: `the status "${expected}"` },
  );
}

test("without account settings the page says so and offers no sign-in", async () => {
  const app = await launchApp();
  try {
    await openAccountPage(app);
    assert.equal(await app.execute(textOf(".account-pill")), "Не настроено");
    const controls = await app.execute(
      `return [".account-form", ".account-provider", ".account-submit", ".account-sync-buttons"]
         .filter((selector) => document.querySelector(selector) !== null);`,
    );
    assert.deepEqual(controls, []);
  } finally {
    await app.close();
  }
});

describe("with the account service", () => {
  let db;
  let service;
  let app;
  let dataDir;
  const email = "mila@example.test";
  const password = "secret-42";

  before(async () => {
    const started = await startPostgres();
    assert.ok(started.ok, started.error);
    db = started.db;
    const running = await startAccountService({ db });
    assert.ok(running.ok, running.error);
    service = running.service;
    const signup = await fetch(`${service.url}/auth/v1/signup`, {
      method: "POST",
      headers: {
        apikey: service.publishableKey,
        "Content-Type": "application/json",
      },
      body: JSON.stringify({ email, password }),
    });
    assert.equal(signup.status, 200);
    dataDir = makeTempDir();
    fs.writeFileSync(
      path.join(dataDir, "account.json"),
      JSON.stringify({
        url: service.url,
        publishableKey: service.publishableKey,
      }),
    );
    app = await launchApp({ dataDir });
    await app.setWindowRect({ width: 1320, height: 820 });
    await openAccountPage(app);
  });

  after(async () => {
    await app?.close();
    await service?.stop();
    await db?.stop();
  });

  test("password sign-in, save, a local change, load: the saved preferences come back", async () => {
    assert.equal(
      await app.execute(textOf(".account-pill")),
      "Supabase подключён",
    );
    await app.screenshot("account-signed-out-1320");
    await app.type('.account-form input[name="email"]', email);
    await app.type('.account-form input[name="password"]', password);
    await app.click(".account-submit");
    await waitForStatus(
      app,
      "Вход выполнен. Теперь можно синхронизировать настройки.",
    );
    await app.waitFor(`${textOf(".account-email")}`, { what: "the profile" });
    assert.equal(await app.execute(textOf(".account-email")), email);
    assert.equal(await app.execute(textOf(".account-avatar")), "M");

    await app.execute(
      'window.__veltrane.setState({ theme: "ocean", fontSize: 17, tabSize: 4, minimap: false })',
    );
    await app.click(".account-sync-buttons button:first-child");
    await waitForStatus(app, "Настройки сохранены в Supabase.");
    const row = await db.psql(
      `select json_build_object('keys', (select json_agg(key order by key) from jsonb_object_keys(p.preferences) key),
         'preferences', p.preferences) from public.user_preferences p join auth.users u on u.id = p.user_id
       where u.email = :'email';`,
      { vars: { email } },
    );
    assert.ok(row.ok, row.message);
    const stored = JSON.parse(row.out);
    assert.deepEqual(stored.keys, [
      "compactMode",
      "editorFont",
      "fontSize",
      "locale",
      "minimap",
      "renderWhitespace",
      "showLineNumbers",
      "smoothCaret",
      "tabSize",
      "theme",
      "wordWrap",
    ]);
    assert.deepEqual(
      [
        stored.preferences.theme,
        stored.preferences.fontSize,
        stored.preferences.tabSize,
        stored.preferences.locale,
      ],
      ["ocean", 17, 4, "ru"],
    );

    await app.execute(
      'window.__veltrane.setState({ theme: "frost", fontSize: 13, tabSize: 2, minimap: true })',
    );
    await app.click(".account-sync-buttons button:last-child");
    await waitForStatus(app, "Облачные настройки применены.");
    assert.deepEqual(
      await app.execute(
        "const s = window.__veltrane.getState(); return [s.theme, s.fontSize, s.tabSize, s.minimap];",
      ),
      ["ocean", 17, 4, false],
    );
    await app.screenshot("account-signed-in-1320");
    await app.setWindowRect({ width: 860, height: 820 });
    await app.screenshot("account-signed-in-860");

    // In the narrow window the status text lies below the fold: it is brought into view.
    await app.click(".account-profile button");
    await waitForStatus(
      app,
      "Вы вышли из аккаунта. Локальные настройки сохранены.",
    );
    await app.waitFor(
      'return document.querySelector(".account-form") !== null',
      { what: "the sign-in form" },
    );
    await app.waitFor(
      `const box = document.querySelector(".account-status").getBoundingClientRect();
       let view = document.querySelector(".account-status").parentElement;
       while (view && view.scrollHeight <= view.clientHeight) view = view.parentElement;
       return view !== null && box.bottom <= view.getBoundingClientRect().bottom + 1;`,
      { what: "the status text in view" },
    );
    await app.screenshot("account-signed-out-860");
    await app.setWindowRect({ width: 1320, height: 820 });
  });

  test("browser sign-in: the authorisation address opens, the callback brings the code", async () => {
    const browser = fakeBrowserEnv();
    const before = browser.opened().length;
    await app.click('.account-provider[data-provider="google"]');
    const authorize = await poll(() =>
      browser
        .opened()
        .slice(before)
        .find((url) => url.startsWith(`${service.url}/auth/v1/authorize`)),
    );
    assert.ok(
      authorize,
      "the fake browser was given the authorisation address",
    );
    const address = new URL(authorize);
    assert.equal(address.searchParams.get("provider"), "google");
    assert.equal(address.searchParams.get("redirect_to"), CALLBACK);

    // The browser's part: the provider answers with a redirect to the listener, which is followed.
    const provider = await fetch(authorize, { redirect: "manual" });
    assert.equal(provider.status, 302);
    const callback = provider.headers.get("location");
    assert.ok(callback.startsWith(`${CALLBACK}?code=`), callback);
    const listener = await fetch(callback);
    assert.equal(listener.status, 200);

    await waitForStatus(
      app,
      "Вход выполнен. Теперь можно синхронизировать настройки.",
    );
    await app.waitFor(`${textOf(".account-email")}`, { what: "the profile" });
    assert.equal(
      await app.execute(textOf(".account-email")),
      "google.user@example.test",
    );
    assert.match(
      await app.execute(textOf(".account-profile-text")),
      /Аккаунт активен · google$/,
    );

    await app.click(".account-profile button");
    await waitForStatus(
      app,
      "Вы вышли из аккаунта. Локальные настройки сохранены.",
    );
    await app.waitFor(
      'return document.querySelector(".account-form") !== null',
      { what: "the sign-in form" },
    );
  });

  test("a browser sign-in that never gets a code ends with the time-out text", async () => {
    await app.execute(
      "window.__veltrane.setState({ accountPollCount: 3, accountPollInterval: 200 })",
    );
    await app.click('.account-provider[data-provider="azure"]');
    await waitForStatus(
      app,
      "Ошибка входа: Время входа истекло или вход отменён Проверь OAuth Providers и Redirect URLs в Supabase.",
    );
    assert.equal(
      await app.execute(
        'return document.querySelector(".account-form") !== null',
      ),
      true,
    );
  });

  test("a registration the service must confirm stays signed out; short passwords are not sent", async () => {
    const submitDisabled =
      'return document.querySelector(".account-submit").disabled;';
    await app.click(".account-mode:last-child");
    await app.execute("window.__veltrane.actions.account.setAuthEmail('')"); // the e-mail box keeps its text
    await app.type('.account-form input[name="email"]', "new@example.test");
    await app.type('.account-form input[name="password"]', "12345");
    assert.equal(
      await app.execute(submitDisabled),
      true,
      "5 characters in register mode",
    );
    await app.click(".account-mode:first-child");
    assert.equal(
      await app.execute(submitDisabled),
      true,
      "5 characters in login mode",
    );
    await app.click(".account-mode:last-child");
    await app.type('.account-form input[name="password"]', "6");
    assert.equal(await app.execute(submitDisabled), false);

    service.setConfirmEmail(true);
    await app.click(".account-submit");
    await waitForStatus(
      app,
      "Проверь почту и подтверди регистрацию. Затем войди.",
    );
    assert.equal(
      await app.execute(
        'return document.querySelector(".account-profile") === null',
      ),
      true,
    );
    const user = await db.psql(
      "select email_confirmed_at is null from auth.users where email = 'new@example.test';",
    );
    assert.equal(user.out, "t");
  });

  test("the session outlives the program: the next start opens the page signed in", async () => {
    await app.click(".account-mode:first-child");
    await app.execute("window.__veltrane.actions.account.setAuthEmail('')");
    await app.type('.account-form input[name="email"]', email);
    await app.type('.account-form input[name="password"]', password);
    await app.click(".account-submit");
    await waitForStatus(
      app,
      "Вход выполнен. Теперь можно синхронизировать настройки.",
    );
    await app.close();
    app = await launchApp({ dataDir });
    await openAccountPage(app);
    await app.waitFor(`${textOf(".account-email")}`, {
      what: "the profile after a restart",
    });
    assert.equal(await app.execute(textOf(".account-email")), email);
    assert.equal(
      await app.execute(textOf(".account-pill")),
      "Supabase подключён",
    );
    // Signing out at once, while the page still checks the user with the service, stays signed out.
    await app.click(".account-profile button");
    await waitForStatus(
      app,
      "Вы вышли из аккаунта. Локальные настройки сохранены.",
    );
    await app.waitFor(
      'return document.querySelector(".account-form") !== null',
      {
        what: "the sign-in form after signing out",
      },
    );
    await new Promise((resolve) => setTimeout(resolve, 2000));
    assert.equal(
      await app.execute(
        'return document.querySelector(".account-profile") === null',
      ),
      true,
    );
  });
});
