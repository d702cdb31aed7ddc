// supabase/user_preferences.sql on a real PostgreSQL cluster, queried the way the account
// service queries it for each request: connected as authenticator, the role and the token's claims
// set for one transaction, so the row-level policies decide what each user reaches.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startPostgres } from "../lib/postgres.mjs";

let db;
const userA = "a0000000-0000-4000-8000-00000000000a";
const userB = "b0000000-0000-4000-8000-00000000000b";

before(async () => {
  const started = await startPostgres();
  assert.ok(started.ok, started.error);
  db = started.db;
  const users = await db.psql(
    "insert into auth.users (id, email) values (:'a', 'a@example.test'), (:'b', 'b@example.test');",
    { vars: { a: userA, b: userB } },
  );
  assert.ok(users.ok, users.message);
});

after(async () => {
  await db?.stop();
});

// One request: role and claims for this transaction only, then the statement.
function request(who, sql, vars = {}) {
  const role = who ? "authenticated" : "anon";
  const claims = JSON.stringify(
    who ? { sub: who, role, aud: "authenticated" } : { role },
  );
  const text = `begin;
set local role :"role";
select set_config('request.jwt.claims', :'claims', true) \\g /dev/null
${sql}
commit;
`;
  return db.psql(text, {
    user: "authenticator",
    vars: { role, claims, ...vars },
  });
}

const upsert = `insert into public.user_preferences (user_id, preferences, updated_at)
  values (:'owner', :'preferences', now())
  on conflict (user_id) do update set preferences = excluded.preferences, updated_at = excluded.updated_at
  returning preferences ->> 'theme';`;
const readAll = `select coalesce(json_agg(json_build_object('user', user_id, 'theme', preferences ->> 'theme')
  order by user_id), '[]') from public.user_preferences;`;
const update = `with changed as (update public.user_preferences set preferences = :'preferences'
  where user_id = :'owner' returning 1) select count(*) from changed;`;
const insert = `insert into public.user_preferences (user_id, preferences) values (:'owner', :'preferences');`;
const theme = (name) => JSON.stringify({ theme: name });

// In order: each case sees the rows the earlier ones left.
const cases = [
  [
    "A saves a row",
    userA,
    upsert,
    { owner: userA, preferences: theme("ocean") },
    { out: "ocean" },
  ],
  [
    "A reads it",
    userA,
    readAll,
    {},
    { rows: [{ user: userA, theme: "ocean" }] },
  ],
  [
    "A's second save replaces it",
    userA,
    upsert,
    { owner: userA, preferences: theme("rose") },
    { out: "rose" },
  ],
  [
    "A still has one row",
    userA,
    readAll,
    {},
    { rows: [{ user: userA, theme: "rose" }] },
  ],
  ["B sees none of A's rows", userB, readAll, {}, { rows: [] }],
  [
    "B's update of A's row reaches nothing",
    userB,
    update,
    { owner: userA, preferences: theme("frost") },
    { out: "0" },
  ],
  [
    "B cannot insert with A's id",
    userB,
    insert,
    { owner: userA, preferences: theme("frost") },
    { sqlstate: "42501" },
  ],
  [
    "B cannot upsert over A's row",
    userB,
    upsert,
    { owner: userA, preferences: theme("frost") },
    { sqlstate: "42501" },
  ],
  [
    "B saves their own row",
    userB,
    upsert,
    { owner: userB, preferences: theme("violet") },
    { out: "violet" },
  ],
  [
    "B cannot hand their row to A",
    userB,
    "update public.user_preferences set user_id = :'owner' where user_id = :'self';",
    { owner: userA, self: userB },
    { sqlstate: "42501" },
  ],
  [
    "B reads only their row",
    userB,
    readAll,
    {},
    { rows: [{ user: userB, theme: "violet" }] },
  ],
  ["anonymous reads nothing", null, readAll, {}, { sqlstate: "42501" }],
  [
    "anonymous cannot insert",
    null,
    insert,
    { owner: userA, preferences: theme("frost") },
    { sqlstate: "42501" },
  ],
  [
    "anonymous cannot update",
    null,
    update,
    { owner: userA, preferences: theme("frost") },
    { sqlstate: "42501" },
  ],
  [
    "A cannot delete their row",
    userA,
    "delete from public.user_preferences;",
    {},
    { sqlstate: "42501" },
  ],
];

test("row-level policies of user_preferences, request by request", async (t) => {
  for (const [name, who, sql, vars, expected] of cases) {
    await t.test(name, async () => {
      const result = await request(who, sql, vars);
      if (expected.sqlstate) {
        assert.equal(result.ok, false, `expected a refusal, got ${result.out}`);
        assert.equal(result.sqlstate, expected.sqlstate, result.message);
      } else {
        assert.ok(result.ok, result.message);
        if ("out" in expected) assert.equal(result.out, expected.out);
        if ("rows" in expected)
          assert.deepEqual(JSON.parse(result.out), expected.rows);
      }
    });
  }
  const stored = await db.psql(
    "select json_agg(json_build_object('user', user_id, 'theme', preferences ->> 'theme') order by user_id) from public.user_preferences;",
  );
  assert.deepEqual(JSON.parse(stored.out), [
    { user: userA, theme: "rose" },
    { user: userB, theme: "violet" },
  ]);
});

test("the file applied twice leaves one table with row-level security and three policies", async () => {
  const result = await db.psql(`select json_build_object(
    'rls', (select relrowsecurity from pg_class where oid = 'public.user_preferences'::regclass),
    'policies', (select json_agg(cmd order by cmd) from pg_policies where tablename = 'user_preferences'),
    'anon', has_table_privilege('anon', 'public.user_preferences', 'select'),
    'grants', (select json_agg(privilege_type order by privilege_type) from information_schema.role_table_grants
               where table_name = 'user_preferences' and grantee = 'authenticated'));`);
  assert.ok(result.ok, result.message);
  assert.deepEqual(JSON.parse(result.out), {
    rls: true,
    policies: ["INSERT", "SELECT", "UPDATE"],
    anon: false,
    grants: ["INSERT", "SELECT", "UPDATE"],
  });
});

test("deleting an account deletes its preferences", async () => {
  const result = await db.psql(
    "delete from auth.users where id = :'b'; select count(*) from public.user_preferences where user_id = :'b';",
    { vars: { b: userB } },
  );
  assert.ok(result.ok, result.message);
  assert.equal(result.out, "0");
});
