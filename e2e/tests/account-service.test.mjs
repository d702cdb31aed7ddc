// The account service stand-in driven by the real @supabase/supabase-js the page uses, over
// loopback HTTP, with the preferences stored in a real PostgreSQL cluster.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";
import { startAccountService } from "../lib/accountService.mjs";
import { repoRoot } from "../lib/harness.mjs";
import { startPostgres } from "../lib/postgres.mjs";

const { createClient } = await import(
  pathToFileURL(
    path.join(repoRoot, "ui/node_modules/@supabase/supabase-js/dist/index.mjs"),
  ).href
);

// Node 20 has no WebSocket; realtime is never used here.
class NoSocket {
  constructor() {
    throw new Error("realtime is not used");
  }
}

let db;
let service; // no e-mail confirmation
let confirming; // demands e-mail confirmation

before(async () => {
  const started = await startPostgres();
  assert.ok(started.ok, started.error);
  db = started.db;
  const plain = await startAccountService({ db });
  assert.ok(plain.ok, plain.error);
  service = plain.service;
  const strict = await startAccountService({ db, confirmEmail: true });
  assert.ok(strict.ok, strict.error);
  confirming = strict.service;
});

after(async () => {
  await service?.stop();
  await confirming?.stop();
  await db?.stop();
});

// A client as the page creates it, its session kept in a plain object instead of local storage.
function client(target = service) {
  const memory = new Map();
  const storage = {
    getItem: (key) => memory.get(key) ?? null,
    setItem: (key, value) => void memory.set(key, value),
    removeItem: (key) => void memory.delete(key),
  };
  return createClient(target.url, target.publishableKey, {
    auth: {
      autoRefreshToken: false,
      persistSession: true,
      detectSessionInUrl: false,
      flowType: "pkce",
      storage,
    },
    realtime: { transport: NoSocket },
  });
}

const save = (account, userId, preferences) =>
  account
    .from("user_preferences")
    .upsert(
      { user_id: userId, preferences, updated_at: new Date().toISOString() },
      { onConflict: "user_id" },
    );
const load = (account, userId) =>
  account
    .from("user_preferences")
    .select("preferences")
    .eq("user_id", userId)
    .limit(1)
    .maybeSingle();

test("sign-up and password sign-in, with their refusals", async () => {
  const account = client();
  const signedUp = await account.auth.signUp({
    email: "Ann@Example.test ",
    password: "secret-1",
  });
  assert.equal(signedUp.error, null);
  assert.ok(signedUp.data.session, "a session without e-mail confirmation");
  assert.equal(
    (await account.auth.getUser()).data.user.email,
    "ann@example.test",
  );

  const refusals = [
    [
      { email: "ann@example.test", password: "wrong-1" },
      "Invalid login credentials",
    ],
    [
      { email: "nobody@example.test", password: "secret-1" },
      "Invalid login credentials",
    ],
  ];
  for (const [credentials, message] of refusals) {
    const result = await client().auth.signInWithPassword(credentials);
    assert.equal(result.error?.message, message);
    assert.equal(result.data.session, null);
  }
  const again = await client().auth.signUp({
    email: "ann@example.test",
    password: "secret-1",
  });
  assert.equal(again.error?.message, "User already registered");
  const weak = await client().auth.signUp({
    email: "short@example.test",
    password: "12345",
  });
  assert.equal(
    weak.error?.message,
    "Password should be at least 6 characters.",
  );

  const signedIn = await client().auth.signInWithPassword({
    email: "ann@example.test",
    password: "secret-1",
  });
  assert.equal(signedIn.error, null);
  assert.equal(signedIn.data.user.app_metadata.provider, "email");

  // With confirmation demanded: a user without a session, and no sign-in until confirmed.
  const pending = await client(confirming).auth.signUp({
    email: "cat@example.test",
    password: "secret-2",
  });
  assert.equal(pending.error, null);
  assert.equal(pending.data.session, null);
  assert.equal(pending.data.user.email, "cat@example.test");
  const unconfirmed = await client(confirming).auth.signInWithPassword({
    email: "cat@example.test",
    password: "secret-2",
  });
  assert.equal(unconfirmed.error?.message, "Email not confirmed");
});

test("saves and loads go through the database's row-level policies", async () => {
  const ann = client();
  const bob = client();
  const a = (
    await ann.auth.signUp({ email: "ann2@example.test", password: "secret-1" })
  ).data.user.id;
  const b = (
    await bob.auth.signUp({ email: "bob@example.test", password: "secret-1" })
  ).data.user.id;

  assert.deepEqual(
    await load(ann, a).then((r) => [r.error, r.data]),
    [null, null],
    "nothing saved yet",
  );
  assert.equal(
    (await save(ann, a, { theme: "ocean", fontSize: 14 })).error,
    null,
  );
  assert.equal(
    (await save(ann, a, { theme: "rose", fontSize: 15 })).error,
    null,
  );
  const loaded = await load(ann, a);
  assert.equal(loaded.error, null);
  assert.deepEqual(loaded.data, {
    preferences: { theme: "rose", fontSize: 15 },
  });
  const rows = await db.psql(
    "select count(*) from public.user_preferences where user_id = :'a';",
    { vars: { a } },
  );
  assert.equal(rows.out, "1");

  // Bob reaches none of Ann's rows and cannot take hers over.
  assert.deepEqual(await load(bob, a).then((r) => [r.error, r.data]), [
    null,
    null,
  ]);
  const takeover = await save(bob, a, { theme: "frost" });
  assert.equal(
    takeover.error?.message,
    'new row violates row-level security policy for table "user_preferences"',
  );
  assert.equal((await save(bob, b, { theme: "frost" })).error, null);

  // Signed out (the publishable key only): the anonymous role reads nothing.
  const anonymous = await load(client(), a);
  assert.equal(anonymous.data, null);
  assert.equal(anonymous.error?.code, "42501");
  assert.equal(
    anonymous.error?.message,
    "permission denied for table user_preferences",
  );
  assert.deepEqual((await load(ann, a)).data.preferences.theme, "rose");
});

test("browser sign-in: authorise, redirect with a one-time code, PKCE exchange", async () => {
  const account = client();
  const redirectTo = "http://127.0.0.1:47839/callback";
  const started = await account.auth.signInWithOAuth({
    provider: "azure",
    options: {
      redirectTo,
      skipBrowserRedirect: true,
      scopes: "email openid profile",
    },
  });
  assert.equal(started.error, null);
  const authorize = new URL(started.data.url);
  assert.equal(
    `${authorize.origin}${authorize.pathname}`,
    `${service.url}/auth/v1/authorize`,
  );
  assert.equal(authorize.searchParams.get("provider"), "azure");
  assert.equal(authorize.searchParams.get("redirect_to"), redirectTo);

  const answer = await fetch(started.data.url, { redirect: "manual" });
  assert.equal(answer.status, 302);
  const callback = new URL(answer.headers.get("location"));
  assert.equal(`${callback.origin}${callback.pathname}`, redirectTo);
  const code = callback.searchParams.get("code");

  const exchanged = await account.auth.exchangeCodeForSession(code);
  assert.equal(exchanged.error, null);
  assert.equal(exchanged.data.user.email, "azure.user@example.test");
  assert.equal(exchanged.data.user.app_metadata.provider, "azure");
  assert.equal(
    (await account.auth.getUser()).data.user.email,
    "azure.user@example.test",
  );

  const reused = await account.auth.exchangeCodeForSession(code);
  assert.ok(reused.error, "a code is good for one exchange");

  // A client whose own verifier belongs to another flow cannot redeem this flow's code.
  const codeOf = async (url) =>
    new URL(
      (await fetch(url, { redirect: "manual" })).headers.get("location"),
    ).searchParams.get("code");
  const flow = (who) =>
    who.auth.signInWithOAuth({
      provider: "google",
      options: { redirectTo, skipBrowserRedirect: true },
    });
  const foreign = await codeOf((await flow(client())).data.url);
  const stranger = client();
  await flow(stranger);
  const mismatch = await stranger.auth.exchangeCodeForSession(foreign);
  assert.equal(
    mismatch.error?.message,
    "code challenge does not match previously saved code verifier",
  );

  const refusals = [
    [
      {
        provider: "github",
        options: { redirectTo, skipBrowserRedirect: true },
      },
      400,
    ],
    [
      {
        provider: "google",
        options: {
          redirectTo: "http://127.0.0.1:1/elsewhere",
          skipBrowserRedirect: true,
        },
      },
      400,
    ],
  ];
  for (const [request, status] of refusals) {
    const refused = await fetch(
      (await client().auth.signInWithOAuth(request)).data.url,
      { redirect: "manual" },
    );
    assert.equal(refused.status, status);
  }
});

test("refresh keeps the user signed in; sign-out ends the session everywhere", async () => {
  const account = client();
  await account.auth.signUp({
    email: "dan@example.test",
    password: "secret-1",
  });
  const first = (await account.auth.getSession()).data.session;
  const refreshed = await account.auth.refreshSession();
  assert.equal(refreshed.error, null);
  assert.notEqual(refreshed.data.session.refresh_token, first.refresh_token);
  assert.equal(
    (await account.auth.getUser()).data.user.email,
    "dan@example.test",
  );

  const events = [];
  account.auth.onAuthStateChange((event, session) =>
    events.push([event, session?.user.email ?? null]),
  );
  assert.equal((await account.auth.signOut()).error, null);
  assert.equal((await account.auth.getSession()).data.session, null);
  assert.deepEqual(events.at(-1), ["SIGNED_OUT", null]);

  // The tokens of the ended session no longer work.
  const headers = {
    apikey: service.publishableKey,
    Authorization: `Bearer ${refreshed.data.session.access_token}`,
  };
  const user = await fetch(`${service.url}/auth/v1/user`, { headers });
  assert.equal(user.status, 403);
  const stale = await client().auth.refreshSession({
    refresh_token: refreshed.data.session.refresh_token,
  });
  assert.equal(
    stale.error?.message,
    "Invalid Refresh Token: Refresh Token Not Found",
  );
});

test("a wrong key is refused and the page's preflight is answered", async () => {
  const wrong = await fetch(
    `${service.url}/rest/v1/user_preferences?select=preferences`,
    {
      headers: { apikey: "sb_publishable_wrong" },
    },
  );
  assert.equal(wrong.status, 401);
  const preflight = await fetch(
    `${service.url}/rest/v1/user_preferences?on_conflict=user_id`,
    {
      method: "OPTIONS",
      headers: {
        Origin: "veltrane://app",
        "Access-Control-Request-Method": "POST",
        "Access-Control-Request-Headers":
          "apikey, authorization, content-type, prefer, x-client-info",
      },
    },
  );
  assert.equal(preflight.status, 204);
  assert.equal(
    preflight.headers.get("access-control-allow-origin"),
    "veltrane://app",
  );
  for (const header of [
    "apikey",
    "authorization",
    "content-type",
    "prefer",
    "x-client-info",
    "x-supabase-api-version",
  ]) {
    assert.match(
      preflight.headers.get("access-control-allow-headers"),
      new RegExp(`\\b${header}\\b`),
    );
  }
});
