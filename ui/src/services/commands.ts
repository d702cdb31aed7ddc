import type {
  AccountConfig,
  CommandOutput,
  EditionInfo,
  GitBlameEvent,
  GitBranch,
  GitCommitEntry,
  GitOverview,
  GitRemoteEvent,
  GitStash,
  GitOperation,
  IndexText,
  InstalledPlugin,
  InstalledTemplate,
  ProbeEvent,
  SaveBackup,
  ReplaceOutcome,
  RemoteEvent,
  ProgramTerminalEvent,
  TerminalEvent,
  WatchEvent,
  SearchAllEvent,
  SearchExtent,
  SearchHit,
  StartupPaths,
  TextFile,
  TreeNode,
} from "./records";

// Every name the page may send over the window's `invoke` channel, with the type of each argument
// and of the reply. The back end's command table and the window's own `shell:*` facilities must
// agree with this map; a test compares it with the list the program prints with
// --list-commands.

/**
 * An argument's type on the wire; "?" marks one that may be null or left out. "object" is a JSON
 * object passed on as it is.
 */
export type ArgType = "string" | "boolean" | "string?" | "boolean?" | "object" | "object?";

type ArgValue<T extends ArgType> = T extends "string"
  ? string
  : T extends "boolean"
    ? boolean
    : T extends "string?"
      ? string | null
      : T extends "object"
        ? object
        : T extends "object?"
          ? object | null
          : boolean;

type Mandatory<A> = { [K in keyof A as A[K] extends `${string}?` ? never : K]: A[K] };
type Optional<A> = { [K in keyof A as A[K] extends `${string}?` ? K : never]: A[K] };

/** The argument object a command takes, from its argument types. */
export type ArgsOf<A extends Record<string, ArgType>> = {
  [K in keyof Mandatory<A>]: ArgValue<A[K]>;
} & { [K in keyof Optional<A>]?: ArgValue<A[K]> };

interface Spec<A extends Record<string, ArgType>, R> {
  args: A;
  /** Never set: carries the reply type. */
  reply?: R;
}

/**
 * The reply of a command that opens a stream: the stream's id, carrying the type of its events.
 * Open such streams through services/streams.ts, which routes their events.
 */
export type StreamStart<E> = string & { readonly __streamEvent: E };

/** A language server the back end knows (`lsp_servers`). */
export interface LspServer {
  id: string;
  name: string;
  /** Monaco language ids it serves. */
  languages: string[];
  /** The argument vector it is started with. */
  command: string[];
  /** Whether command[0] was found on PATH (or is an executable path). */
  found: boolean;
  rootMarkers: string[];
  /** Why a program that is there does not count as found. */
  missing?: string;
  /** Where the program was found. */
  path?: string;
}

/** The page's preference `languageServers`: server id → argument vector. */
export type LspOverrides = Record<string, string[]>;

/**
 * An event of a language server's stream: the process (re)started (send initialize, initialized
 * and didOpen again), a JSON-RPC message from the server, the process stopped and restarts after
 * `restartInMs`, or it stopped for good (the stream ends after this).
 */
export type LspEvent =
  | { started: { generation: number } }
  | { message: Record<string, unknown> }
  | { exited: { code: number; restartInMs: number } }
  | { failed: string };

/** The reply of `lsp_start`. */
export interface LspStart {
  stream: StreamStart<LspEvent>;
  server: string;
  root: string;
}

/** A debug adapter the back end knows (`debug_adapters`). */
export interface DebugAdapterInfo {
  id: string;
  name: string;
  languages: string[];
  command: string[];
  found: boolean;
  /** The Debian package that brings it. */
  package: string;
}

/**
 * An event of a debug adapter's stream: a Debug Adapter Protocol message, the adapter exited
 * after the page's disconnect, or it stopped on its own (the text says why). The stream ends
 * after `exited` and `failed`.
 */
export type DebugEvent =
  { message: Record<string, unknown> } | { exited: { code: number } } | { failed: string };

/** The reply of `debug_start`. */
export interface DebugStart {
  stream: StreamStart<DebugEvent>;
  adapter: string;
  name: string;
}

const spec =
  <R>() =>
  <const A extends Record<string, ArgType>>(args: A): Spec<A, R> => ({ args });

export const COMMANDS = {
  read_text_file: spec<TextFile>()({ path: "string" }),
  write_text_file: spec<null>()({
    path: "string",
    content: "string",
    expectedVersion: "string?",
  }),
  text_file_version: spec<string>()({ path: "string" }),
  drafts_write: spec<null>()({ content: "string" }),
  drafts_read: spec<string | null>()({}),
  save_backups_list: spec<SaveBackup[]>()({}),
  save_backup_discard: spec<null>()({ path: "string" }),
  list_project: spec<TreeNode[]>()({ root: "string" }),
  search_project: spec<SearchHit[]>()({ root: "string", query: "string" }),
  search_project_extent: spec<SearchExtent>()({ root: "string" }),
  create_project_entry: spec<string>()({ root: "string", name: "string", directory: "boolean" }),
  run_project_command: spec<CommandOutput>()({ root: "string?", command: "string" }),
  stop_project_command: spec<boolean>()({}),
  list_installed_plugins: spec<InstalledPlugin[]>()({}),
  list_installed_templates: spec<InstalledTemplate[]>()({}),
  edition_info: spec<EditionInfo>()({}),
  app_version: spec<string>()({}),
  git_overview: spec<GitOverview>()({ root: "string" }),
  git_diff: spec<string>()({ root: "string", path: "string?", staged: "boolean" }),
  git_stage: spec<null>()({ root: "string", path: "string", stage: "boolean" }),
  git_commit: spec<string>()({ root: "string", message: "string" }),
  git_branches: spec<GitBranch[]>()({ root: "string" }),
  git_switch: spec<null>()({ root: "string", branch: "string", remote: "boolean" }),
  git_create_branch: spec<null>()({ root: "string", name: "string", start: "string?" }),
  git_rename_branch: spec<null>()({ root: "string", from: "string", to: "string" }),
  git_delete_branch: spec<null>()({ root: "string", name: "string", force: "boolean" }),
  git_stash_push: spec<string>()({ root: "string", message: "string?", untracked: "boolean" }),
  git_stash_list: spec<GitStash[]>()({ root: "string" }),
  git_stash_action: spec<null>()({ root: "string", action: "string", index: "string" }),
  git_log: spec<GitCommitEntry[]>()({ root: "string", path: "string?" }),
  git_show_commit: spec<string>()({ root: "string", commit: "string", path: "string?" }),
  git_file_at: spec<string>()({ root: "string", commit: "string", path: "string" }),
  git_remote_start: spec<StreamStart<GitRemoteEvent>>()({
    root: "string",
    operation: "string",
    quiet: "boolean",
  }),
  git_remote_answer: spec<null>()({ stream: "string", id: "string", answer: "string?" }),
  git_blame_start: spec<StreamStart<GitBlameEvent>>()({ path: "string" }),
  git_index_text: spec<IndexText>()({ folder: "string", path: "string", known: "string?" }),
  git_head_text: spec<IndexText>()({ folder: "string", path: "string" }),
  git_operation: spec<GitOperation>()({ root: "string" }),
  git_operation_end: spec<string>()({ root: "string", action: "string" }),
  git_stage_hunks: spec<null>()({ folder: "string", path: "string", hunks: "string" }),
  ollama_chat: spec<string>()({ model: "string", prompt: "string" }),
  gemini_chat: spec<string>()({ apiKey: "string", model: "string", prompt: "string" }),
  oauth_start: spec<string>()({}),
  oauth_poll: spec<string | null>()({}),
  startup_paths: spec<StartupPaths>()({}),
  account_config: spec<AccountConfig>()({}),
  stream_end: spec<boolean>()({ id: "string" }),
  remote_open: spec<StreamStart<RemoteEvent>>()({ uri: "string", configFile: "string?" }),
  remote_answer: spec<null>()({ stream: "string", id: "string", answer: "string?" }),
  remote_close: spec<null>()({}),
  ssh_hosts: spec<string[]>()({ configFile: "string?" }),
  stream_probe_start: spec<StreamStart<ProbeEvent>>()({
    count: "string",
    size: "string",
    pause: "string?",
  }),
  stream_probe_reply: spec<ProbeEvent>()({ size: "string" }),
  terminal_start: spec<StreamStart<TerminalEvent>>()({
    root: "string?",
    columns: "string",
    rows: "string",
  }),
  terminal_run_start: spec<StreamStart<ProgramTerminalEvent>>()({
    root: "string?",
    columns: "string",
    rows: "string",
    run: "object",
  }),
  watch_folder_start: spec<StreamStart<WatchEvent>>()({ root: "string" }),
  search_all_start: spec<StreamStart<SearchAllEvent>>()({
    root: "string",
    query: "string",
    matchCase: "boolean",
    wholeWord: "boolean",
    regex: "boolean",
    include: "string?",
    exclude: "string?",
    replace: "string?",
    documents: "string?",
  }),
  replace_in_files: spec<ReplaceOutcome[]>()({ edits: "string" }),
  terminal_write: spec<null>()({ id: "string", data: "string" }),
  lsp_servers: spec<{ servers: LspServer[] }>()({ overrides: "object?" }),
  lsp_start: spec<LspStart>()({
    server: "string",
    folder: "string",
    file: "string?",
    overrides: "object?",
  }),
  lsp_send: spec<Record<string, never>>()({ stream: "string", message: "object" }),
  debug_adapters: spec<{ adapters: DebugAdapterInfo[] }>()({ overrides: "object?" }),
  debug_start: spec<DebugStart>()({
    adapter: "string",
    folder: "string",
    overrides: "object?",
    connect: "object?",
  }),
  debug_send: spec<Record<string, never>>()({ stream: "string", message: "object" }),
  terminal_resize: spec<null>()({ id: "string", columns: "string", rows: "string" }),
  // The window's own facilities, answered by the window rather than the command table.
  "shell:open_dialog": spec<string | string[] | null>()({
    title: "string?",
    multiple: "boolean?",
    directory: "boolean?",
  }),
  "shell:save_dialog": spec<string | null>()({ title: "string?", defaultPath: "string?" }),
  "shell:open_url": spec<null>()({ url: "string" }),
  "shell:screen_reader": spec<boolean>()({}),
};

type Commands = typeof COMMANDS;
export type CommandName = keyof Commands;
export type CommandArgs<C extends CommandName> = ArgsOf<Commands[C]["args"]>;
export type CommandReply<C extends CommandName> =
  Commands[C] extends Spec<Record<string, ArgType>, infer R> ? R : never;

/** Commands that take no arguments may be called without an argument object. */
export type ArgsParameter<C extends CommandName> = keyof Commands[C]["args"] extends never
  ? [args?: CommandArgs<C>]
  : [args: CommandArgs<C>];

/** Commands that open a stream. */
export type StreamCommandName = {
  [C in CommandName]: CommandReply<C> extends StreamStart<unknown> ? C : never;
}[CommandName];

/** The type of the events of the stream a command opens. */
export type StreamEvent<C extends StreamCommandName> =
  CommandReply<C> extends StreamStart<infer E> ? E : never;
