// A throwaway PostgreSQL cluster laid out the way the account service (Supabase) lays out its
// database: the roles anon, authenticated and authenticator, the auth schema with auth.users,
// auth.uid() and auth.role() reading the request's claims, and then supabase/user_preferences.sql.
//
//   const db = await startPostgres();
//   const result = await db.psql("select :'name' as value", { vars: { name: "x" } });
//   await db.stop();
//
// The cluster lives in a temporary folder and listens only on a unix socket inside it. Under root
// (CI) the server runs as the unprivileged user `nobody`, which owns the folder. It is stopped by
// the PID started here.
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const repoRoot = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../..",
);
export const preferencesSql = path.join(
  repoRoot,
  "supabase/user_preferences.sql",
);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What the hosted service has before any project SQL runs.
const serviceSetup = `
create role anon nologin noinherit;
create role authenticated nologin noinherit;
create role authenticator login noinherit;
grant anon, authenticated to authenticator;

create schema extensions;
create extension pgcrypto with schema extensions;
create schema auth;
grant usage on schema public, extensions, auth to anon, authenticated;
alter default privileges in schema public grant all on tables to anon, authenticated;
alter default privileges in schema public grant all on sequences to anon, authenticated;
alter default privileges in schema public grant all on functions to anon, authenticated;

create table auth.users (
  id uuid primary key default gen_random_uuid(),
  aud text not null default 'authenticated',
  role text not null default 'authenticated',
  email text unique,
  encrypted_password text,
  email_confirmed_at timestamptz,
  raw_app_meta_data jsonb not null default '{}'::jsonb,
  raw_user_meta_data jsonb not null default '{}'::jsonb,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  last_sign_in_at timestamptz
);

create function auth.uid() returns uuid language sql stable as $$
  select nullif(nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub', '')::uuid
$$;
create function auth.role() returns text language sql stable as $$
  select nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'role'
$$;
grant execute on function auth.uid(), auth.role() to anon, authenticated;
`;

function binFolder() {
  const root = "/usr/lib/postgresql";
  const versions = fs.existsSync(root)
    ? fs
        .readdirSync(root)
        .filter(
          (name) =>
            /^\d+$/.test(name) &&
            fs.existsSync(path.join(root, name, "bin/initdb")),
        )
        .sort((a, b) => Number(b) - Number(a))
    : [];
  if (versions.length === 0) return null;
  return path.join(root, versions[0], "bin");
}

function runChild(command, args, options, input) {
  return new Promise((resolve) => {
    let child;
    try {
      child = spawn(command, args, {
        ...options,
        stdio: ["pipe", "pipe", "pipe"],
      });
    } catch (error) {
      resolve({ code: -1, stdout: "", stderr: String(error) });
      return;
    }
    let stdout = "";
    let stderr = "";
    child.stdout.setEncoding("utf8").on("data", (chunk) => (stdout += chunk));
    child.stderr.setEncoding("utf8").on("data", (chunk) => (stderr += chunk));
    child.on("error", (error) =>
      resolve({ code: -1, stdout, stderr: stderr + String(error) }),
    );
    child.on("close", (code) => resolve({ code: code ?? -1, stdout, stderr }));
    child.stdin.on("error", () => {});
    child.stdin.end(input ?? "");
  });
}

// The first server error of a psql run: SQLSTATE, message and detail (VERBOSITY verbose).
export function parsePsqlError(stderr) {
  const match = /ERROR:\s+([0-9A-Z]{5}): (.*)/.exec(stderr);
  if (!match) return { sqlstate: "", message: stderr.trim(), detail: "" };
  const detail = /DETAIL:\s+(.*)/.exec(stderr);
  return {
    sqlstate: match[1],
    message: match[2],
    detail: detail ? detail[1] : "",
  };
}

// Starts the cluster. Resolves to { ok: true, db } or { ok: false, error }.
export async function startPostgres({ applyPreferences = true } = {}) {
  const bin = binFolder();
  if (!bin)
    return {
      ok: false,
      error: "PostgreSQL is missing; run bash scripts/install-deps.sh",
    };
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "veltrane-pg-"));
  const data = path.join(folder, "data");
  const owner = {};
  if (process.getuid() === 0) {
    owner.uid = Number(
      execFileSync("id", ["-u", "nobody"], { encoding: "utf8" }).trim(),
    );
    owner.gid = Number(
      execFileSync("id", ["-g", "nobody"], { encoding: "utf8" }).trim(),
    );
    fs.chownSync(folder, owner.uid, owner.gid);
  }
  const serverEnv = {
    PATH: process.env.PATH ?? "/usr/bin:/bin",
    LANG: "C",
    LC_ALL: "C",
    HOME: folder,
  };
  const discard = () => fs.rmSync(folder, { recursive: true, force: true });

  const init = await runChild(
    path.join(bin, "initdb"),
    [
      "-D",
      data,
      "-U",
      "postgres",
      "-A",
      "trust",
      "-E",
      "UTF8",
      "--locale=C",
      "--no-sync",
    ],
    { cwd: folder, env: serverEnv, ...owner },
  );
  if (init.code !== 0) {
    discard();
    return { ok: false, error: `initdb failed: ${init.stderr.trim()}` };
  }

  const port = 5432;
  const server = spawn(
    path.join(bin, "postgres"),
    [
      "-D",
      data,
      "-k",
      folder,
      "-p",
      String(port),
      "-c",
      "listen_addresses=",
      "-c",
      "fsync=off",
      "-c",
      "synchronous_commit=off",
      "-c",
      "full_page_writes=off",
      "-c",
      "shared_buffers=16MB",
    ],
    {
      cwd: folder,
      env: serverEnv,
      stdio: ["ignore", "ignore", "pipe"],
      ...owner,
    },
  );
  let serverLog = "";
  let exited = false;
  server.stderr.setEncoding("utf8").on("data", (chunk) => (serverLog += chunk));
  const exit = new Promise((resolve) => server.on("exit", () => resolve()));
  server.on("exit", () => (exited = true));
  server.on("error", (error) => {
    serverLog += String(error);
    exited = true;
  });

  const clientEnv = {
    PATH: serverEnv.PATH,
    LANG: "C.UTF-8",
    PGHOST: folder,
    PGPORT: String(port),
    PGDATABASE: "postgres",
    PGCONNECT_TIMEOUT: "10",
  };

  // Runs SQL through psql (stdin), values handed over as psql variables (:'name' in the text).
  // Resolves to { ok, out, sqlstate, message, detail }; never throws.
  async function psql(sql, { vars = {}, user = "postgres" } = {}) {
    const args = [
      "-X",
      "-q",
      "-A",
      "-t",
      "-v",
      "ON_ERROR_STOP=1",
      "-v",
      "VERBOSITY=verbose",
      "-U",
      user,
    ];
    for (const [name, value] of Object.entries(vars))
      args.push("-v", `${name}=${value}`);
    const result = await runChild(
      path.join(bin, "psql"),
      args,
      { env: clientEnv },
      sql,
    );
    if (result.code === 0)
      return {
        ok: true,
        out: result.stdout.trim(),
        sqlstate: "",
        message: "",
        detail: "",
      };
    return {
      ok: false,
      out: result.stdout.trim(),
      ...parsePsqlError(result.stderr),
    };
  }

  async function stop() {
    if (!exited) {
      try {
        process.kill(server.pid, "SIGINT");
      } catch {
        // already gone
      }
      await Promise.race([exit, sleep(10000)]);
      if (!exited) {
        try {
          process.kill(server.pid, "SIGKILL");
        } catch {
          // already gone
        }
        await Promise.race([exit, sleep(2000)]);
      }
    }
    discard();
  }

  const deadline = Date.now() + 30000;
  for (;;) {
    if (exited) {
      await stop();
      return {
        ok: false,
        error: `postgres did not start: ${serverLog.trim()}`,
      };
    }
    const ready = await runChild(path.join(bin, "pg_isready"), ["-q"], {
      env: clientEnv,
    });
    if (ready.code === 0) break;
    if (Date.now() > deadline) {
      await stop();
      return {
        ok: false,
        error: `postgres did not become ready: ${serverLog.trim()}`,
      };
    }
    await sleep(100);
  }

  const db = { folder, bin, pid: server.pid, psql, stop, log: () => serverLog };
  const setup = await psql(serviceSetup);
  if (!setup.ok) {
    await stop();
    return { ok: false, error: `service setup failed: ${setup.message}` };
  }
  if (applyPreferences) {
    const text = fs.readFileSync(preferencesSql, "utf8");
    // Twice: the file must be safe to run again on a database that already has it.
    for (const round of [1, 2]) {
      const applied = await psql(text);
      if (!applied.ok) {
        await stop();
        return {
          ok: false,
          error: `user_preferences.sql (run ${round}) failed: ${applied.message}`,
        };
      }
    }
  }
  return { ok: true, db };
}
