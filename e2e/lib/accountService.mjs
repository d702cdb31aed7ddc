// A loopback stand-in for the account service's HTTP API (Supabase Auth and PostgREST), large
// enough for what the page's client sends: password sign-in and sign-up, the PKCE authorise and
// exchange pair with a fake provider, refresh, user, sign-out, and the REST select and upsert on
// user_preferences. Users live in auth.users of the PostgreSQL cluster from postgres.mjs; every
// REST query runs in a transaction under the caller's role and claims, so the database's
// row-level policies decide what each caller reaches.
//
//   const service = await startAccountService({ db });
//   service.url, service.publishableKey, service.authorizeLog, service.setConfirmEmail(true),
//   await service.stop()
import crypto from "node:crypto";
import http from "node:http";

const API_VERSION = "2024-01-01";
const ALLOWED_HEADERS =
  "apikey, authorization, content-type, x-client-info, prefer, accept-profile, content-profile, x-supabase-api-version, range, x-retry-count";
const TABLE = "user_preferences";
const COLUMNS = ["id", "user_id", "preferences", "updated_at"];
const DEFAULT_REDIRECTS = ["http://127.0.0.1:47839/callback"];

// Passwords are hashed here (scrypt, random salt), so they never reach a command line or the
// database in clear.
function hashPassword(password) {
  const salt = crypto.randomBytes(16);
  const hash = crypto.scryptSync(password, salt, 32);
  return `scrypt$${salt.toString("base64")}$${hash.toString("base64")}`;
}

function passwordMatches(password, stored) {
  const [kind, salt, hash] = String(stored ?? "").split("$");
  if (kind !== "scrypt" || !salt || !hash) return false;
  const expected = Buffer.from(hash, "base64");
  const given = crypto.scryptSync(
    password,
    Buffer.from(salt, "base64"),
    expected.length,
  );
  return crypto.timingSafeEqual(given, expected);
}

const base64url = (buffer) => Buffer.from(buffer).toString("base64url");
const randomToken = (bytes = 24) => base64url(crypto.randomBytes(bytes));

function signJwt(payload, secret) {
  const head = base64url(JSON.stringify({ alg: "HS256", typ: "JWT" }));
  const body = base64url(JSON.stringify(payload));
  const signature = crypto
    .createHmac("sha256", secret)
    .update(`${head}.${body}`)
    .digest("base64url");
  return `${head}.${body}.${signature}`;
}

// { ok: true, claims } or { ok: false, expired }.
function verifyJwt(token, secret) {
  const parts = String(token).split(".");
  if (parts.length !== 3) return { ok: false, expired: false };
  const expected = crypto
    .createHmac("sha256", secret)
    .update(`${parts[0]}.${parts[1]}`)
    .digest();
  const given = Buffer.from(parts[2], "base64url");
  if (
    given.length !== expected.length ||
    !crypto.timingSafeEqual(given, expected)
  ) {
    return { ok: false, expired: false };
  }
  let claims;
  try {
    claims = JSON.parse(Buffer.from(parts[1], "base64url").toString("utf8"));
  } catch {
    return { ok: false, expired: false };
  }
  if (
    typeof claims.exp !== "number" ||
    claims.exp <= Math.floor(Date.now() / 1000)
  ) {
    return { ok: false, expired: true };
  }
  return { ok: true, claims };
}

const userColumns = `json_build_object(
  'id', id, 'aud', aud, 'role', role, 'email', email,
  'email_confirmed_at', email_confirmed_at, 'confirmed_at', email_confirmed_at,
  'last_sign_in_at', last_sign_in_at, 'app_metadata', raw_app_meta_data,
  'user_metadata', raw_user_meta_data, 'identities', '[]'::json,
  'created_at', created_at, 'updated_at', updated_at, 'is_anonymous', false)`;

export async function startAccountService({
  db,
  publishableKey = `sb_publishable_${randomToken(24).slice(0, 31)}`,
  confirmEmail = false,
  providers = ["google", "azure"],
  redirectUrls = DEFAULT_REDIRECTS,
  providerEmail = (provider) => `${provider}.user@example.test`,
  accessTokenSeconds = 3600,
} = {}) {
  const secret = crypto.randomBytes(32);
  let confirming = confirmEmail;
  const sessions = new Map(); // session id -> { userId, revoked }
  const refreshTokens = new Map(); // refresh token -> session id
  const codes = new Map(); // one-time authorisation code -> { userId, challenge, method, provider }
  const authorizeLog = [];
  let url = "";

  // ----- auth -----------------------------------------------------------------------------

  async function issueSession(userId, method, sessionId = crypto.randomUUID()) {
    const signedIn = await db.psql(
      `update auth.users set last_sign_in_at = now() where id = :'id' returning ${userColumns};`,
      { vars: { id: userId } },
    );
    if (!signedIn.ok || !signedIn.out) return null;
    const user = JSON.parse(signedIn.out);
    if (!sessions.has(sessionId))
      sessions.set(sessionId, { userId, revoked: false });
    const refreshToken = randomToken(12);
    refreshTokens.set(refreshToken, sessionId);
    const now = Math.floor(Date.now() / 1000);
    const accessToken = signJwt(
      {
        iss: `${url}/auth/v1`,
        sub: userId,
        aud: "authenticated",
        exp: now + accessTokenSeconds,
        iat: now,
        email: user.email ?? "",
        phone: "",
        app_metadata: user.app_metadata,
        user_metadata: user.user_metadata,
        role: "authenticated",
        aal: "aal1",
        amr: [{ method, timestamp: now }],
        session_id: sessionId,
        is_anonymous: false,
      },
      secret,
    );
    return {
      access_token: accessToken,
      token_type: "bearer",
      expires_in: accessTokenSeconds,
      expires_at: now + accessTokenSeconds,
      refresh_token: refreshToken,
      user,
    };
  }

  const authError = (status, code, msg) => ({
    status,
    body: { code, error_code: code, msg },
  });

  // The signed-in caller of an auth request: { ok, claims } or { ok: false, reply }.
  function authCaller(req) {
    const header = req.headers.authorization ?? "";
    const token = header.startsWith("Bearer ") ? header.slice(7) : "";
    const verified = verifyJwt(token, secret);
    if (!verified.ok) {
      return {
        ok: false,
        reply: verified.expired
          ? authError(
              403,
              "bad_jwt",
              "invalid JWT: unable to parse or verify signature, token has invalid claims: token is expired",
            )
          : authError(
              403,
              "bad_jwt",
              "invalid JWT: unable to parse or verify signature, token is malformed",
            ),
      };
    }
    const session = sessions.get(verified.claims.session_id);
    if (!session || session.revoked) {
      return {
        ok: false,
        reply: authError(
          403,
          "session_not_found",
          "Session from session_id claim in JWT does not exist",
        ),
      };
    }
    return { ok: true, claims: verified.claims };
  }

  async function signup(body) {
    const email =
      typeof body.email === "string" ? body.email.trim().toLowerCase() : "";
    const password = typeof body.password === "string" ? body.password : "";
    if (!/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(email)) {
      return authError(
        400,
        "validation_failed",
        "Unable to validate email address: invalid format",
      );
    }
    if (password.length < 6) {
      const reply = authError(
        422,
        "weak_password",
        "Password should be at least 6 characters.",
      );
      reply.body.weak_password = { reasons: ["length"] };
      return reply;
    }
    const created = await db.psql(
      `insert into auth.users (email, encrypted_password, email_confirmed_at, raw_app_meta_data, raw_user_meta_data)
       values (:'email', :'hash',
               case when :'confirm' = 'yes' then null else now() end,
               '{"provider":"email","providers":["email"]}', :'data')
       on conflict (email) do nothing returning id;`,
      {
        vars: {
          email,
          hash: hashPassword(password),
          confirm: confirming ? "yes" : "no",
          data: JSON.stringify(
            body.data && typeof body.data === "object" ? body.data : {},
          ),
        },
      },
    );
    if (!created.ok)
      return authError(500, "unexpected_failure", created.message);
    if (!created.out)
      return authError(422, "user_already_exists", "User already registered");
    if (confirming) {
      const user = await db.psql(
        `select ${userColumns} from auth.users where id = :'id';`,
        { vars: { id: created.out } },
      );
      return { status: 200, body: JSON.parse(user.out) };
    }
    const session = await issueSession(created.out, "password");
    return session
      ? { status: 200, body: session }
      : authError(500, "unexpected_failure", "Could not sign in");
  }

  async function passwordGrant(body) {
    const email =
      typeof body.email === "string" ? body.email.trim().toLowerCase() : "";
    const password = typeof body.password === "string" ? body.password : "";
    const found = await db.psql(
      `select json_build_object('id', id, 'confirmed', email_confirmed_at is not null, 'hash', encrypted_password)
       from auth.users where email = :'email';`,
      { vars: { email } },
    );
    if (!found.ok) return authError(500, "unexpected_failure", found.message);
    const user = found.out ? JSON.parse(found.out) : null;
    if (!user || !passwordMatches(password, user.hash)) {
      return authError(400, "invalid_credentials", "Invalid login credentials");
    }
    if (!user.confirmed)
      return authError(400, "email_not_confirmed", "Email not confirmed");
    const session = await issueSession(user.id, "password");
    return session
      ? { status: 200, body: session }
      : authError(500, "unexpected_failure", "Could not sign in");
  }

  async function authorize(query) {
    const provider = query.get("provider") ?? "";
    const redirectTo = query.get("redirect_to") ?? "";
    const challenge = query.get("code_challenge") ?? "";
    const method = (query.get("code_challenge_method") ?? "").toLowerCase();
    if (!providers.includes(provider)) {
      return authError(
        400,
        "validation_failed",
        "Unsupported provider: provider is not enabled",
      );
    }
    if (!redirectUrls.includes(redirectTo.split("?")[0])) {
      return authError(
        400,
        "validation_failed",
        "redirect_to is not an allowed Redirect URL",
      );
    }
    if (!challenge || !["s256", "plain"].includes(method)) {
      return authError(
        400,
        "validation_failed",
        "PKCE flow requires code_challenge and code_challenge_method",
      );
    }
    // The fake provider signs in its one account at once and comes back with a one-time code.
    const email = providerEmail(provider);
    const user = await db.psql(
      `insert into auth.users (email, email_confirmed_at, raw_app_meta_data)
       values (:'email', now(), json_build_object('provider', :'provider', 'providers', json_build_array(:'provider')))
       on conflict (email) do update set updated_at = now() returning id;`,
      { vars: { email, provider } },
    );
    if (!user.ok) return authError(500, "unexpected_failure", user.message);
    const code = crypto.randomUUID();
    codes.set(code, { userId: user.out, challenge, method, provider });
    const separator = redirectTo.includes("?") ? "&" : "?";
    return {
      status: 302,
      location: `${redirectTo}${separator}code=${encodeURIComponent(code)}`,
    };
  }

  async function pkceGrant(body) {
    const flow = codes.get(body.auth_code);
    if (!flow)
      return authError(
        404,
        "flow_state_not_found",
        "invalid flow state, no valid flow state found",
      );
    codes.delete(body.auth_code);
    const verifier =
      typeof body.code_verifier === "string" ? body.code_verifier : "";
    const computed =
      flow.method === "s256"
        ? crypto.createHash("sha256").update(verifier).digest("base64url")
        : verifier;
    if (!verifier || computed !== flow.challenge) {
      return authError(
        403,
        "bad_code_verifier",
        "code challenge does not match previously saved code verifier",
      );
    }
    const session = await issueSession(flow.userId, "oauth");
    return session
      ? { status: 200, body: session }
      : authError(500, "unexpected_failure", "Could not sign in");
  }

  async function refreshGrant(body) {
    const sessionId = refreshTokens.get(body.refresh_token);
    const session = sessionId ? sessions.get(sessionId) : undefined;
    if (!session || session.revoked) {
      return authError(
        400,
        "refresh_token_not_found",
        "Invalid Refresh Token: Refresh Token Not Found",
      );
    }
    refreshTokens.delete(body.refresh_token);
    const next = await issueSession(session.userId, "token_refresh", sessionId);
    return next
      ? { status: 200, body: next }
      : authError(500, "unexpected_failure", "Could not refresh");
  }

  async function currentUser(req) {
    const caller = authCaller(req);
    if (!caller.ok) return caller.reply;
    const user = await db.psql(
      `select ${userColumns} from auth.users where id = :'id';`,
      {
        vars: { id: caller.claims.sub },
      },
    );
    if (!user.ok || !user.out)
      return authError(
        403,
        "user_not_found",
        "User from sub claim in JWT does not exist",
      );
    return { status: 200, body: JSON.parse(user.out) };
  }

  function logout(req, query) {
    const caller = authCaller(req);
    if (!caller.ok) return caller.reply;
    const scope = query.get("scope") ?? "global";
    for (const [id, session] of sessions) {
      if (session.userId !== caller.claims.sub) continue;
      const own = id === caller.claims.session_id;
      if (
        scope === "global" ||
        (scope === "local" && own) ||
        (scope === "others" && !own)
      )
        session.revoked = true;
    }
    return { status: 204 };
  }

  async function auth(req, route, query, body) {
    if (req.method === "GET" && route === "/authorize") return authorize(query);
    if (req.method === "GET" && route === "/user") return currentUser(req);
    if (req.method === "POST" && route === "/signup") return signup(body);
    if (req.method === "POST" && route === "/logout") return logout(req, query);
    if (req.method === "POST" && route === "/token") {
      const grant = query.get("grant_type");
      if (grant === "password") return passwordGrant(body);
      if (grant === "pkce") return pkceGrant(body);
      if (grant === "refresh_token") return refreshGrant(body);
      return authError(400, "validation_failed", "unsupported_grant_type");
    }
    return authError(404, "not_found", "Not found");
  }

  // ----- REST (PostgREST on user_preferences) -----------------------------------------------

  const restError = (status, code, message, details = null, hint = null) => ({
    status,
    body: { code, message, details, hint },
  });

  // The role and claims of a REST caller, from the bearer token (none: anonymous).
  function restCaller(req) {
    const header = req.headers.authorization ?? "";
    const token = header.startsWith("Bearer ") ? header.slice(7) : "";
    if (!token || token === publishableKey)
      return { ok: true, role: "anon", claims: { role: "anon" } };
    const verified = verifyJwt(token, secret);
    if (!verified.ok) {
      return verified.expired
        ? { ok: false, reply: restError(401, "PGRST303", "JWT expired") }
        : {
            ok: false,
            reply: restError(
              401,
              "PGRST301",
              "No suitable key or wrong key type",
            ),
          };
    }
    const role =
      verified.claims.role === "authenticated" ? "authenticated" : "anon";
    return { ok: true, role, claims: verified.claims };
  }

  function sqlFailure(result, role) {
    const status =
      result.sqlstate === "42501"
        ? role === "anon"
          ? 401
          : 403
        : ["23505", "23503"].includes(result.sqlstate)
          ? 409
          : 400;
    return restError(
      status,
      result.sqlstate || "PGRST000",
      result.message,
      result.detail || null,
    );
  }

  // Runs one statement as PostgREST does: a transaction with the caller's role and claims.
  function asCaller(caller, sql, vars) {
    const text = `begin;
set local role :"request_role";
select set_config('request.jwt.claims', :'request_claims', true) \\g /dev/null
${sql}
commit;
`;
    return db.psql(text, {
      user: "authenticator",
      vars: {
        request_role: caller.role,
        request_claims: JSON.stringify(caller.claims),
        ...vars,
      },
    });
  }

  const column = (name) => (COLUMNS.includes(name) ? `"${name}"` : null);

  function shaped(rows, req, status) {
    const accept = req.headers.accept ?? "";
    if (accept.startsWith("application/vnd.pgrst.object+json")) {
      if (rows.length !== 1) {
        return restError(
          406,
          "PGRST116",
          "Cannot coerce the result to a single JSON object",
          `The result contains ${rows.length} rows`,
        );
      }
      return { status, body: rows[0] };
    }
    return { status, body: rows };
  }

  async function select(req, query, caller) {
    const selected = (query.get("select") ?? "*")
      .split(",")
      .map((name) => name.trim());
    const list = selected.includes("*")
      ? COLUMNS.map(column)
      : selected.map(column);
    if (list.includes(null)) {
      return restError(
        400,
        "42703",
        `column ${TABLE}.${selected.find((name) => !column(name))} does not exist`,
      );
    }
    const where = [];
    const vars = {};
    for (const [key, value] of query) {
      if (["select", "limit", "offset", "order"].includes(key)) continue;
      if (!column(key))
        return restError(400, "42703", `column ${TABLE}.${key} does not exist`);
      if (!value.startsWith("eq."))
        return restError(
          400,
          "PGRST100",
          `"failed to parse filter (${value})"`,
        );
      vars[`filter_${where.length}`] = value.slice(3);
      where.push(`${column(key)} = :'filter_${where.length}'`);
    }
    let limit = "";
    if (query.has("limit")) {
      const count = Number(query.get("limit"));
      if (!Number.isInteger(count) || count < 0)
        return restError(400, "PGRST100", "Invalid limit");
      limit = ` limit ${count}`;
    }
    const sql = `select coalesce(json_agg(row_to_json(found)), '[]') from (select ${list.join(", ")}
  from public.${TABLE}${where.length ? ` where ${where.join(" and ")}` : ""}${limit}) found;`;
    const result = await asCaller(caller, sql, vars);
    if (!result.ok) return sqlFailure(result, caller.role);
    return shaped(JSON.parse(result.out), req, 200);
  }

  async function insert(req, query, caller, body) {
    const rows = Array.isArray(body) ? body : [body];
    if (
      rows.some((row) => !row || typeof row !== "object" || Array.isArray(row))
    ) {
      return restError(400, "PGRST102", "All object keys must match");
    }
    const names = [...new Set(rows.flatMap((row) => Object.keys(row)))];
    const unknown = names.find((name) => !column(name));
    if (unknown)
      return restError(
        400,
        "PGRST204",
        `Could not find the '${unknown}' column of '${TABLE}' in the schema cache`,
      );
    const prefer = String(req.headers.prefer ?? "");
    const conflict = query.get("on_conflict");
    let onConflict = "";
    if (/resolution=(merge|ignore)-duplicates/.test(prefer)) {
      const target = column(conflict ?? "id");
      if (!target)
        return restError(
          400,
          "42703",
          `column ${TABLE}.${conflict} does not exist`,
        );
      const updates = names.filter((name) => name !== (conflict ?? "id"));
      onConflict =
        prefer.includes("resolution=ignore-duplicates") || updates.length === 0
          ? ` on conflict (${target}) do nothing`
          : ` on conflict (${target}) do update set ${updates.map((name) => `${column(name)} = excluded.${column(name)}`).join(", ")}`;
    }
    const list = names.map(column).join(", ");
    const sql = `with written as (insert into public.${TABLE} (${list})
  select ${list} from json_populate_recordset(null::public.${TABLE}, :'rows')${onConflict} returning *)
select coalesce(json_agg(row_to_json(written)), '[]') from written;`;
    const result = await asCaller(caller, sql, { rows: JSON.stringify(rows) });
    if (!result.ok) return sqlFailure(result, caller.role);
    if (prefer.includes("return=representation"))
      return shaped(JSON.parse(result.out), req, 201);
    return { status: 201 };
  }

  async function rest(req, route, query, body) {
    const caller = restCaller(req);
    if (!caller.ok) return caller.reply;
    if (route !== `/${TABLE}`) {
      return restError(
        404,
        "PGRST205",
        `Could not find the table 'public.${route.slice(1)}' in the schema cache`,
      );
    }
    if (req.method === "GET") return select(req, query, caller);
    if (req.method === "POST") return insert(req, query, caller, body);
    return restError(405, "PGRST117", `Unsupported HTTP method: ${req.method}`);
  }

  // ----- HTTP ------------------------------------------------------------------------------

  function cors(req) {
    return {
      "Access-Control-Allow-Origin": req.headers.origin ?? "*",
      "Access-Control-Allow-Methods": "GET, POST, PUT, PATCH, DELETE, OPTIONS",
      "Access-Control-Allow-Headers": ALLOWED_HEADERS,
      "Access-Control-Expose-Headers": "content-range, x-supabase-api-version",
      "Access-Control-Max-Age": "600",
      Vary: "Origin",
    };
  }

  async function route(req, body) {
    const address = new URL(req.url ?? "/", "http://127.0.0.1");
    const path = address.pathname;
    const browserRoute = req.method === "GET" && path === "/auth/v1/authorize";
    if (!browserRoute && req.headers.apikey !== publishableKey) {
      return {
        status: 401,
        body: {
          message: "Invalid API key",
          hint: "Double check your Supabase `anon` or `service_role` API key.",
        },
      };
    }
    let parsed = {};
    if (body.length > 0) {
      try {
        parsed = JSON.parse(body);
      } catch {
        return path.startsWith("/rest/")
          ? restError(400, "PGRST102", "Empty or invalid json")
          : authError(400, "bad_json", "Could not parse request body as JSON");
      }
    }
    if (path.startsWith("/auth/v1/"))
      return auth(
        req,
        path.slice("/auth/v1".length),
        address.searchParams,
        parsed,
      );
    if (path.startsWith("/rest/v1/"))
      return rest(
        req,
        path.slice("/rest/v1".length),
        address.searchParams,
        parsed,
      );
    return {
      status: 404,
      body: { message: "no Route matched with those values" },
    };
  }

  const server = http.createServer((req, res) => {
    const chunks = [];
    let size = 0;
    req.on("data", (chunk) => {
      size += chunk.length;
      if (size <= 1 << 20) chunks.push(chunk);
    });
    req.on("end", async () => {
      const headers = cors(req);
      if (req.method === "OPTIONS") {
        res.writeHead(204, headers).end();
        return;
      }
      let reply;
      try {
        reply =
          size > 1 << 20
            ? { status: 413, body: { message: "Payload too large" } }
            : await route(req, Buffer.concat(chunks).toString("utf8"));
      } catch (error) {
        reply = {
          status: 500,
          body: { message: String(error?.message ?? error) },
        };
      }
      if (req.url?.startsWith("/auth/"))
        headers["x-supabase-api-version"] = API_VERSION;
      if (reply.location) {
        authorizeLog.push(req.url);
        res
          .writeHead(reply.status, { ...headers, Location: reply.location })
          .end();
      } else if (reply.body === undefined) {
        res.writeHead(reply.status, headers).end();
      } else {
        const text = JSON.stringify(reply.body);
        res
          .writeHead(reply.status, {
            ...headers,
            "Content-Type": "application/json; charset=utf-8",
          })
          .end(text);
      }
    });
  });

  const listening = await new Promise((resolve) => {
    server.once("error", (error) =>
      resolve({ ok: false, error: String(error) }),
    );
    server.listen(0, "127.0.0.1", () => resolve({ ok: true }));
  });
  if (!listening.ok) return listening;
  url = `http://127.0.0.1:${server.address().port}`;

  async function stop() {
    server.closeAllConnections?.();
    await new Promise((resolve) => server.close(() => resolve()));
  }

  // Whether new sign-ups must confirm their e-mail before they get a session.
  const setConfirmEmail = (value) => {
    confirming = value;
  };

  return {
    ok: true,
    service: { url, publishableKey, authorizeLog, setConfirmEmail, stop },
  };
}
