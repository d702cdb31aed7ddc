import type { GitBranch, GitOverview } from "../services/records";

// What the branch picker and the remote operations decide from Git's words and lists: pure
// functions, no back end.

/** Branches whose name holds every typed word, in Git's order (the most recent commit first). */
export function branchMatches(branches: readonly GitBranch[], query: string): GitBranch[] {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  const local = new Set(branches.filter((b) => !b.remote).map((b) => b.name));
  return branches.filter((branch) => {
    // A remote branch that a local one of the same name already tracks adds nothing to pick.
    if (branch.remote && local.has(branch.name.slice(branch.name.indexOf("/") + 1))) return false;
    const name = branch.name.toLowerCase();
    return words.every((word) => name.includes(word));
  });
}

/**
 * Whether a name can be a new branch, by Git's rules for reference names (git check-ref-format),
 * so that a bad name is refused before Git runs.
 */
export function isValidBranchName(name: string): boolean {
  if (name === "" || name === "@" || name.startsWith("-") || name.startsWith("/")) return false;
  if (name.endsWith("/") || name.endsWith(".") || name.endsWith(".lock")) return false;
  if (name.includes("..") || name.includes("@{") || name.includes("//")) return false;
  // Control characters, space, ~ ^ : ? * [ and backslash are never part of a name.
  for (const char of name) {
    const code = char.codePointAt(0) ?? 0;
    if (code <= 0x20 || code === 0x7f || "~^:?*[\\".includes(char)) return false;
  }
  return name.split("/").every((part) => !part.startsWith("."));
}

/** Git refused to switch because the switch would overwrite local changes. */
export function isOverwriteRefusal(text: string): boolean {
  return /would be overwritten by (checkout|switch)|Please commit your changes or stash them/.test(
    text,
  );
}

/** A push the remote refused because it has commits the branch lacks. */
export function isRejectedPush(text: string): boolean {
  return /\[rejected\]|non-fast-forward|fetch first|Updates were rejected/.test(text);
}

/** Git could not reach the remote at all. */
export function isUnreachableRemote(text: string): boolean {
  return /Connection refused|Could not resolve host|timed out|unable to connect|Could not read from remote repository/i.test(
    text,
  );
}

/** Branch deletion refused because the branch is not merged. */
export function isUnmergedRefusal(text: string): boolean {
  return /not fully merged/.test(text);
}

/** A question whose answer is a secret: shown as a password box, never echoed. */
export function isSecretQuestion(text: string): boolean {
  return !/^Username|user ?name|\(yes\/no/i.test(text);
}

/** The local name a remote branch is checked out as: "origin/feature" → "feature". */
export function localNameOf(branch: GitBranch): string {
  return branch.remote ? branch.name.slice(branch.name.indexOf("/") + 1) : branch.name;
}

/** "3 days ago" in the interface language, from a date in seconds since 1970. */
export function relativeDate(seconds: number, nowMs: number, locale: string): string {
  const format = new Intl.RelativeTimeFormat(locale, { numeric: "auto" });
  const delta = seconds - nowMs / 1000;
  const steps: [Intl.RelativeTimeFormatUnit, number][] = [
    ["year", 365 * 86400],
    ["month", 30 * 86400],
    ["week", 7 * 86400],
    ["day", 86400],
    ["hour", 3600],
    ["minute", 60],
  ];
  for (const [unit, size] of steps) {
    if (Math.abs(delta) >= size) return format.format(Math.round(delta / size), unit);
  }
  return format.format(0, "minute");
}

/** What the status bar shows of the repository: the branch, or the commit of a detached HEAD. */
export interface BranchStatus {
  label: string;
  detached: boolean;
  upstream: string;
  ahead: number;
  behind: number;
}

export function branchStatus(overview: GitOverview | null): BranchStatus | null {
  if (overview === null) return null;
  const detached = overview.branch === "";
  // A repository with no commit yet on no branch has nothing to show.
  if (detached && overview.head === "") return null;
  return {
    label: detached ? overview.head : overview.branch,
    detached,
    upstream: overview.upstream,
    ahead: overview.ahead,
    behind: overview.behind,
  };
}
