// Result records of the back-end commands, as the page receives them.

export interface TextFile {
  path: string;
  content: string;
  /** The text's version, to save against (see write_text_file's expectedVersion). */
  version: string;
}

export interface TreeNode {
  name: string;
  path: string;
  directory: boolean;
  children: TreeNode[];
}

export interface SearchHit {
  path: string;
  line: number;
  preview: string;
}

/** How far the capped search reaches: the files it counts and whether there are more. */
export interface SearchExtent {
  files: number;
  more: boolean;
}

/** One match of "Search all". */
export interface SearchAllMatch {
  line: number;
  /** From 1, in UTF-16 code units (the editor's columns). */
  column: number;
  /** In UTF-16 code units. */
  length: number;
  /** Bytes from the start of the file. */
  offset: number;
  bytes: number;
  /** The line before the match (white space at its start dropped, "…" in front when cut). */
  before: string;
  /** The matched text, cut when it is very long (then shorter than `length`). */
  text: string;
  after: string;
  /** What the match becomes, when the search was given a replacement. */
  replacement?: string;
}

/**
 * The events of "Search all": a file with matches (a file with many comes in several events;
 * only the first carries its count), progress now and then, and the summary at the end.
 */
export type SearchAllEvent =
  | { kind: "file"; path: string; hash: string; count: number; matches: SearchAllMatch[] }
  | { kind: "progress"; files: number }
  | ({ kind: "done" } & SearchAllSummary);

export interface SearchAllSummary {
  files: number;
  matchedFiles: number;
  matches: number;
  listed: number;
  tooLarge: number;
  notText: number;
  unfinished: number;
}

/** What a replace did to one file that is not open. */
export interface ReplaceOutcome {
  path: string;
  replaced: number;
  /** The file's content hash after the replace; null when it was not written. */
  hash: string | null;
  /** Why the file was not written. */
  note: string | null;
}

export interface InstalledPlugin {
  id: string;
  name: string;
  description: string;
  language: string;
  insert_text: string;
}

export interface InstalledTemplate {
  id: string;
  name: string;
  language: string;
  content: string;
}

export interface EditionInfo {
  edition: string;
  resources_loaded: boolean;
}

export interface CommandOutput {
  stdout: string;
  stderr: string;
  code: number | null;
}

export interface GitFileEntry {
  status: string;
  path: string;
  staged: boolean;
}

export interface GitOverview {
  branch: string;
  files: GitFileEntry[];
  log: string[];
  /** The abbreviated commit HEAD is on; "" before the first commit. */
  head: string;
  /** The branch's upstream ("origin/main"); "" without one. */
  upstream: string;
  /** Commits to push and to pull against the upstream. */
  ahead: number;
  behind: number;
  /** Folders of new files only ("cache/", with the final slash), as Git names them. */
  newFolders?: string[];
}

export interface GitBranch {
  /** "main", or "origin/main" for a remote branch. */
  name: string;
  remote: boolean;
  current: boolean;
  upstream: string;
  commit: string;
  /** The commit's date in seconds since 1970. */
  date: number;
  subject: string;
}

export interface GitStash {
  index: number;
  message: string;
  date: number;
}

export interface GitCommitEntry {
  hash: string;
  shortHash: string;
  author: string;
  date: number;
  subject: string;
  /** With a file's history: the file's path in that commit, from the repository's top folder. */
  path: string;
}

/** What a fetch, pull or push tells as it runs. */
export type GitRemoteEvent =
  { progress: string } | { question: { id: number; text: string } } | { done: { output: string } };

/** The account service's settings: from account.json in the data folder, else built in. */
export interface AccountConfig {
  /** The project address without a trailing "/", or "" when the account is off. */
  url: string;
  /** The publishable client key, or "". */
  publishableKey: string;
  /** Why the settings could not be taken (url and key are then ""); null when they could. */
  error: string | null;
}

/** The folder and files named on the program's command line. */
export interface StartupPaths {
  folder: string | null;
  /** A folder on another machine named as ssh://[user@]host[:port]/path, in its plain form. */
  remote: string | null;
  files: string[];
  /** The files among them named at a place (`main.c:42:7`); column 0 when none was named. */
  places: { file: string; line: number; column: number }[];
  /** One error text per path that could not be resolved. */
  errors: string[];
}

/** An event of the channel check: its number, when the back end pushed it (ms since the epoch), and filler. */
export interface ProbeEvent {
  n: number;
  t: number;
  data: string;
}

/** An event of an interactive terminal: bytes it printed (base64), or its shell's exit code. */
export type TerminalEvent = { data: string } | { exit: number };

/** An event of a terminal running one program: its process id first, then as a shell's. */
export type ProgramTerminalEvent = TerminalEvent | { pid: number };

/**
 * An event of a folder watch: the watches are in place (list the folder again), paths that changed
 * (more: the list was cut), or the folder is too large to watch (refresh on focus from now on).
 */
export type WatchEvent = { ready: true } | { paths: string[]; more: boolean } | { overflow: true };

/** The text a save refused with because the file changed on disk since it was read. */
export const CHANGED_ON_DISK = "The file changed on disk since the editor read it";

/** A copy of a file's old text that a save in place left behind when it did not finish. */
export interface SaveBackup {
  /** The file's name. */
  name: string;
  /** Where the copy is. */
  path: string;
  content: string;
}

/**
 * A file's entry in the index (`git_index_text`): "text" with the index's text; "none" outside a
 * repository or for a file the index does not hold; "binary", "tooLarge" and "conflicted" hold
 * no text; "unchanged" (asked with `known`) says the index blob is still the one named there, its
 * text not sent again. `name` is the path from the top of the work tree `top`; `object` names the
 * index blob with "text" and "unchanged".
 */
export interface IndexText {
  state: "none" | "text" | "binary" | "tooLarge" | "conflicted" | "unchanged";
  text: string;
  name: string;
  top: string;
  object: string;
}

/** A merge, rebase, cherry-pick or revert in progress (`git_operation`); kind "" for none. */
export interface GitOperation {
  kind: "" | "merge" | "rebase" | "cherry-pick" | "revert";
  /** Absolute paths of the files still in conflict. */
  conflicts: string[];
}

/** Blame as Git finds it: runs of lines and, the first time, their commit's details. */
export interface GitBlameEvent {
  groups: {
    commit: string;
    line: number;
    count: number;
    author?: string;
    time?: number;
    summary?: string;
  }[];
}

/** What the connection to a remote folder's machine says of itself, and what ssh asks. */
export type RemoteEvent =
  | {
      state: "connected" | "reconnecting";
      /** Why it is reconnecting: the lost connection's or the last attempt's words. */
      message?: string;
      /** With the first "connected": the folder that is now open. */
      folder?: RemoteOpened;
    }
  | { question: { id: number; text: string } };

/** A remote folder as `remote_open` opened it. */
export interface RemoteOpened {
  /** ssh://[user@]host[:port]/path */
  uri: string;
  /** user@host:port, as the title and the status bar show it. */
  label: string;
  /** The folder's path on the remote machine. */
  root: string;
}
