import type { ResolvedLaunch } from "./launchConfig";

// The tree of debug sessions: the one the person started and the child sessions its adapter asks
// for (`startDebugging`, or debugpy's `debugpyAttach` for a subprocess). Which session a request
// goes to, which ones end together, and the launch a child is started with. Pure functions.

export interface DebugSessionRow {
  id: string;
  parentId: string | null;
  name: string;
  /** Known once it stopped: its threads. */
  threads: { id: number; name: string }[];
  /** The thread it stopped in, or null while it runs. */
  stoppedThreadId: number | null;
}

/** Where a child session's adapter listens (a connection instead of a new adapter process). */
export interface AdapterAddress {
  host: string;
  port: number;
}

export interface ChildLaunch {
  launch: ResolvedLaunch;
  connect: AdapterAddress | null;
}

/** The session and all sessions below it, children before their parents (the order they end). */
export function sessionFamily(rows: readonly DebugSessionRow[], id: string): string[] {
  const out: string[] = [];
  for (const row of rows) {
    if (row.parentId === id) out.push(...sessionFamily(rows, row.id));
  }
  if (rows.some((row) => row.id === id)) out.push(id);
  return out;
}

/** The rows without the session and the sessions below it. */
export function removeSession(rows: readonly DebugSessionRow[], id: string): DebugSessionRow[] {
  const gone = new Set(sessionFamily(rows, id));
  return rows.filter((row) => !gone.has(row.id));
}

/** Sessions in the order the call stack shows them: each parent, then its children, with depth. */
export function sessionTree(
  rows: readonly DebugSessionRow[],
): { row: DebugSessionRow; depth: number }[] {
  const ids = new Set(rows.map((row) => row.id));
  const out: { row: DebugSessionRow; depth: number }[] = [];
  const walk = (parentId: string | null, depth: number) => {
    for (const row of rows) {
      const parent = row.parentId !== null && ids.has(row.parentId) ? row.parentId : null;
      if (parent === parentId) {
        out.push({ row, depth });
        walk(row.id, depth + 1);
      }
    }
  };
  walk(null, 0);
  return out;
}

/**
 * The session a step, an evaluation or a variables request goes to: the selected one while it
 * exists, else the first stopped one, else the first started.
 */
export function requestTarget(
  rows: readonly DebugSessionRow[],
  selected: string | null,
): string | null {
  if (selected !== null && rows.some((row) => row.id === selected)) return selected;
  return (rows.find((row) => row.stoppedThreadId !== null) ?? rows.at(0))?.id ?? null;
}

/** A stopped session other than `except`, to show once the shown one runs again. */
export function otherStopped(
  rows: readonly DebugSessionRow[],
  except: string,
): DebugSessionRow | null {
  return rows.find((row) => row.id !== except && row.stoppedThreadId !== null) ?? null;
}

/** The row with `change` applied; the same list when there is no such row. */
export function updateSession(
  rows: readonly DebugSessionRow[],
  id: string,
  change: Partial<Omit<DebugSessionRow, "id" | "parentId">>,
): DebugSessionRow[] {
  return rows.map((row) => (row.id === id ? { ...row, ...change } : row));
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === "object" && !Array.isArray(value);

/** The adapter's `startDebugging` request: the child's launch, or why it cannot be started. */
export function startDebuggingLaunch(
  parent: ResolvedLaunch,
  args: Record<string, unknown>,
): ChildLaunch | string {
  const configuration = args.configuration;
  const request = args.request;
  if (!isObject(configuration)) return "startDebugging needs a configuration";
  if (request !== "launch" && request !== "attach") {
    return 'startDebugging needs the request "launch" or "attach"';
  }
  const name = typeof configuration.name === "string" ? configuration.name : parent.name;
  return {
    launch: {
      adapter: parent.adapter,
      name,
      request,
      arguments: { ...configuration },
      preLaunchTask: null,
    },
    connect: null,
  };
}

/**
 * debugpy's `debugpyAttach` event: a subprocess to attach to through a new connection to the
 * adapter's listener (`connect`), with the event's body as the attach arguments.
 */
export function debugpyAttachLaunch(
  parent: ResolvedLaunch,
  body: Record<string, unknown>,
): ChildLaunch | string {
  const connect = body.connect;
  if (!isObject(connect) || typeof connect.host !== "string" || connect.host === "") {
    return "debugpyAttach needs the adapter's host and port";
  }
  const port = connect.port;
  if (typeof port !== "number" || !Number.isInteger(port) || port < 1 || port > 65535) {
    return "debugpyAttach needs the adapter's host and port";
  }
  const pid = typeof body.subProcessId === "number" ? body.subProcessId : null;
  const name =
    typeof body.name === "string" && body.name !== ""
      ? body.name
      : pid === null
        ? parent.name
        : `Subprocess ${pid}`;
  return {
    launch: {
      adapter: parent.adapter,
      name,
      request: "attach",
      arguments: { ...body, request: "attach" },
      preLaunchTask: null,
    },
    connect: { host: connect.host, port },
  };
}
