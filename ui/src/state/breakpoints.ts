// Breakpoints as the page keeps them: per folder (kept across restarts), per file, by line; with
// an optional condition, hit count and log message. Pure functions over plain lists.

export interface Breakpoint {
  path: string;
  /** 1-based. */
  line: number;
  enabled: boolean;
  condition?: string;
  hitCondition?: string;
  /** A logpoint: the message is logged and the program goes on. */
  logMessage?: string;
  /** What the adapter said of it in the running session; absent: not sent yet. */
  verified?: boolean;
}

/** Breakpoints by folder ("" for files outside any folder). */
export type BreakpointsByFolder = Record<string, Breakpoint[]>;

/** Adds a breakpoint at the line, or removes the one there. */
export function toggleBreakpoint(list: readonly Breakpoint[], path: string, line: number) {
  const found = list.some((bp) => bp.path === path && bp.line === line);
  if (found) return list.filter((bp) => !(bp.path === path && bp.line === line));
  return [...list, { path, line, enabled: true }].sort(byPlace);
}

/** Sets the condition, hit count or log message of the breakpoint at the line (made if absent). */
export function editBreakpoint(
  list: readonly Breakpoint[],
  path: string,
  line: number,
  change: Pick<Breakpoint, "condition" | "hitCondition" | "logMessage">,
): Breakpoint[] {
  const clean = (bp: Breakpoint): Breakpoint => {
    const next: Breakpoint = { ...bp, ...change };
    for (const key of ["condition", "hitCondition", "logMessage"] as const) {
      if (next[key] === undefined || next[key].trim() === "") delete next[key];
    }
    return next;
  };
  const found = list.some((bp) => bp.path === path && bp.line === line);
  if (!found) return [...list, clean({ path, line, enabled: true })].sort(byPlace);
  return list.map((bp) => (bp.path === path && bp.line === line ? clean(bp) : bp));
}

function byPlace(a: Breakpoint, b: Breakpoint): number {
  return a.path === b.path ? a.line - b.line : a.path < b.path ? -1 : 1;
}

/**
 * The breakpoints of a file after an edit moved its lines: `lines` gives each breakpoint's new
 * line in the order of `inFile` (the editor's decorations follow the text); breakpoints that land
 * on one line become one.
 */
export function moveBreakpoints(
  list: readonly Breakpoint[],
  path: string,
  lines: ReadonlyMap<number, number>,
): Breakpoint[] {
  const seen = new Set<number>();
  const moved: Breakpoint[] = [];
  let changed = false;
  for (const bp of list) {
    if (bp.path !== path) {
      moved.push(bp);
      continue;
    }
    const line = lines.get(bp.line) ?? bp.line;
    if (line !== bp.line) changed = true;
    if (seen.has(line)) {
      changed = true;
      continue;
    }
    seen.add(line);
    moved.push(line === bp.line ? bp : { ...bp, line });
  }
  return changed ? moved.sort(byPlace) : (list as Breakpoint[]);
}

/** The arguments of `setBreakpoints` for one file. */
export function setBreakpointsArguments(list: readonly Breakpoint[], path: string) {
  return {
    source: { path, name: path.slice(path.lastIndexOf("/") + 1) },
    breakpoints: list
      .filter((bp) => bp.path === path && bp.enabled)
      .map((bp) => {
        const out: Record<string, unknown> = { line: bp.line };
        if (bp.condition !== undefined) out.condition = bp.condition;
        if (bp.hitCondition !== undefined) out.hitCondition = bp.hitCondition;
        if (bp.logMessage !== undefined) out.logMessage = bp.logMessage;
        return out;
      }),
  };
}

/** The files that have breakpoints, each once. */
export function breakpointFiles(list: readonly Breakpoint[]): string[] {
  return [...new Set(list.map((bp) => bp.path))];
}

/** Reads the stored breakpoints; anything malformed is left out. */
export function readStoredBreakpoints(raw: string | null): BreakpointsByFolder {
  if (raw === null) return {};
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return {};
  }
  if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed)) return {};
  const out: BreakpointsByFolder = {};
  for (const [folder, list] of Object.entries(parsed)) {
    if (!Array.isArray(list)) continue;
    out[folder] = (list as unknown[])
      .filter(
        (bp): bp is Breakpoint =>
          bp !== null &&
          typeof bp === "object" &&
          typeof (bp as Breakpoint).path === "string" &&
          Number.isInteger((bp as Breakpoint).line) &&
          (bp as Breakpoint).line > 0,
      )
      .map((bp) => {
        const kept: Breakpoint = { path: bp.path, line: bp.line, enabled: bp.enabled !== false };
        for (const key of ["condition", "hitCondition", "logMessage"] as const) {
          if (typeof bp[key] === "string") kept[key] = bp[key];
        }
        return kept;
      });
  }
  return out;
}

/** The stored form: without what only a running session knows. */
export function writeStoredBreakpoints(value: BreakpointsByFolder): string {
  const out: BreakpointsByFolder = {};
  for (const [folder, list] of Object.entries(value)) {
    if (list.length === 0) continue;
    out[folder] = list.map(({ verified: _verified, ...kept }) => kept);
  }
  return JSON.stringify(out);
}

/** Reads the stored programs per folder (F5 on a C, C++ or Rust file without launch.json). */
export function readStoredPrograms(raw: string | null): Record<string, string> {
  if (raw === null) return {};
  try {
    const parsed: unknown = JSON.parse(raw);
    if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed)) return {};
    return Object.fromEntries(
      Object.entries(parsed).filter(
        (entry): entry is [string, string] => typeof entry[1] === "string",
      ),
    );
  } catch {
    return {};
  }
}
