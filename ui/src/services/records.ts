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
}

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
  files: string[];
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

/**
 * An event of a folder watch: the watches are in place (list the folder again), paths that changed
 * (more: the list was cut), or the folder is too large to watch (refresh on focus from now on).
 */
export type WatchEvent = { ready: true } | { paths: string[]; more: boolean } | { overflow: true };

/** The text a save refused with because the file changed on disk since it was read. */
export const CHANGED_ON_DISK = "The file changed on disk since the editor read it";
