import { relativeDate } from "./gitBranches";

// Blame: which commit last changed each line, gathered from the groups Git reports as it finds
// them, and the words shown for a line. Pure: no back end, no editor.

/** A run of lines from one commit, as the back end streams it. */
export interface BlameGroup {
  commit: string;
  /** The first line in the file, 1-based. */
  line: number;
  count: number;
  author?: string;
  /** Seconds since 1970. */
  time?: number;
  summary?: string;
}

export interface BlameCommit {
  hash: string;
  author: string;
  time: number;
  summary: string;
}

export interface BlameTable {
  commits: Map<string, BlameCommit>;
  /** The commit of each line: index 0 is line 1; undefined while not known yet. */
  lines: (string | undefined)[];
}

export function emptyBlame(): BlameTable {
  return { commits: new Map(), lines: [] };
}

/** Takes a batch of groups into the table (in place). */
export function addBlameGroups(table: BlameTable, groups: readonly BlameGroup[]): void {
  for (const group of groups) {
    if (!table.commits.has(group.commit) && group.author !== undefined) {
      table.commits.set(group.commit, {
        hash: group.commit,
        author: group.author,
        time: group.time ?? 0,
        summary: group.summary ?? "",
      });
    }
    for (let n = 0; n < group.count; n++) table.lines[group.line - 1 + n] = group.commit;
  }
}

/** Git names lines not committed yet with a commit of zeros. */
export function isUncommitted(hash: string): boolean {
  return /^0+$/.test(hash);
}

/** The commit of a line, once Git has named it. */
export function blameOfLine(table: BlameTable, line: number): BlameCommit | null {
  const hash = table.lines[line - 1];
  return hash === undefined ? null : (table.commits.get(hash) ?? null);
}

/**
 * The words at a line's end: "Ann, 3 days ago · First words"; `uncommitted` for lines Git has
 * not seen committed.
 */
export function blameLineText(
  commit: BlameCommit,
  nowMs: number,
  locale: string,
  uncommitted: string,
): string {
  if (isUncommitted(commit.hash)) return uncommitted;
  return `${commit.author}, ${relativeDate(commit.time, nowMs, locale)} · ${commit.summary}`;
}

/** A line of the whole-file view: short hash, author and date in columns of their own. */
export function blameColumnText(commit: BlameCommit | null, locale: string): string {
  if (commit === null) return "".padEnd(34, " ");
  if (isUncommitted(commit.hash)) return "".padEnd(34, " ");
  const date = new Date(commit.time * 1000).toLocaleDateString(locale, {
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
  });
  const author = [...commit.author].slice(0, 12).join("").padEnd(12, " ");
  return `${commit.hash.slice(0, 7)} ${author} ${date}`.padEnd(34, " ");
}
