import {
  readStoredBreakpoints,
  readStoredPrograms,
  writeStoredBreakpoints,
  type BreakpointsByFolder,
} from "./breakpoints";
import { parseJsonList } from "./documents";
import { PLUGIN_IDS } from "./pluginIds";
import { DEFAULT_LOCALE, isLocale } from "../i18n/locale";
import {
  FONT_SIZE_MAX,
  FONT_SIZE_MIN,
  PREFERENCE_DEFAULTS,
  isThemeId,
  type Preferences,
} from "./preferences";

export interface Bookmark {
  file: string;
  line: number;
  name: string;
}

export interface Snippet {
  id: number;
  name: string;
  language: string;
  content: string;
}

export type AiMode = "offline" | "ollama" | "gemini";

/**
 * The editor's support for screen readers: "auto" turns it on while the desktop says a screen
 * reader runs; "on" and "off" decide regardless.
 */
export type ScreenReaderMode = "auto" | "on" | "off";

/** Workbench fields kept in storage, one key each, written whenever they change. */
export interface StoredFields extends Preferences {
  recentFolders: string[];
  bookmarks: Bookmark[];
  snippets: Snippet[];
  scratch: string;
  aiMode: AiMode;
  aiModel: string;
  enabledPlugins: string[];
  pluginFavorites: string[];
  screenReader: ScreenReaderMode;
  /** Language servers: id → the command that starts it. */
  languageServers: Record<string, string[]>;
  /** Language servers turned off. */
  languageServersOff: string[];
  /** Whether the Git view fetches from the remote every few minutes. */
  gitAutoFetch: boolean;
  /** Whether the current line's author and commit are shown at its end. */
  gitBlameLine: boolean;
  /** Whether opening the terminal panel with no shell running starts one. */
  terminalShell: boolean;
  /** Whether changed lines are marked in the editor's margin and overview ruler. */
  gitChangeMarks: boolean;
  /** The SSH configuration file remote folders are opened with; empty: ssh's own. */
  sshConfigFile: string;
  /** Breakpoints by folder. */
  debugBreakpoints: BreakpointsByFolder;
  /** The program F5 runs per folder when there is no launch.json. */
  debugPrograms: Record<string, string>;
}

export const DRAFTS_KEY = "veltrane.drafts.v1";
/** When the drafts under DRAFTS_KEY were written (ms since the epoch), to compare with the copy. */
export const DRAFTS_SAVED_AT_KEY = "veltrane.draftsSavedAt.v1";
export const EFFECTS_KEY = "veltrane.effects.v1";

export const RECENT_FOLDERS_MAX = 8;
export const DEFAULT_AI_MODEL = "qwen2.5-coder:1.5b";

interface Codec<T> {
  key: string;
  read(raw: string | null): T;
  write(value: T): string;
}

const booleanDefaultFalse = (key: string): Codec<boolean> => ({
  key,
  read: (raw) => raw === "true",
  write: String,
});

const booleanDefaultTrue = (key: string): Codec<boolean> => ({
  key,
  read: (raw) => raw !== "false",
  write: String,
});

const jsonList = <T>(
  key: string,
  keep: (list: unknown[]) => T[] = (l) => l as T[],
): Codec<T[]> => ({
  key,
  read: (raw) => {
    const list = parseJsonList(raw);
    return list === null ? [] : keep(list);
  },
  write: (value) => JSON.stringify(value),
});

function readFontSize(raw: string | null): number {
  if (raw === null || raw.trim() === "") return PREFERENCE_DEFAULTS.fontSize;
  const size = Number(raw);
  return Number.isFinite(size) && size >= FONT_SIZE_MIN && size <= FONT_SIZE_MAX
    ? size
    : PREFERENCE_DEFAULTS.fontSize;
}

function keepRecentFolders(list: unknown[]): string[] {
  const folders: string[] = [];
  for (const entry of list) {
    if (typeof entry === "string" && !folders.includes(entry)) folders.push(entry);
  }
  return folders.slice(0, RECENT_FOLDERS_MAX);
}

/** The preference from its stored text: an object of non-empty string lists; anything else is {}. */
export function readServerOverrides(raw: string | null): Record<string, string[]> {
  if (raw === null) return {};
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return {};
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return {};
  const overrides: Record<string, string[]> = {};
  for (const [id, argv] of Object.entries(value)) {
    if (
      id !== "" &&
      Array.isArray(argv) &&
      argv.length > 0 &&
      argv.every((part) => typeof part === "string") &&
      argv[0] !== ""
    ) {
      overrides[id] = argv as string[];
    }
  }
  return overrides;
}

export const STORED_FIELDS: { [K in keyof StoredFields]: Codec<StoredFields[K]> } = {
  locale: {
    key: "veltrane.locale",
    read: (raw) => (isLocale(raw) ? raw : DEFAULT_LOCALE),
    write: (value) => value,
  },
  theme: {
    key: "veltrane.theme",
    read: (raw) => (isThemeId(raw) ? raw : PREFERENCE_DEFAULTS.theme),
    write: (value) => value,
  },
  compactMode: booleanDefaultFalse("veltrane.compact"),
  fontSize: { key: "veltrane.fontSize", read: readFontSize, write: String },
  tabSize: {
    key: "veltrane.tabSize",
    read: (raw) => (raw === "4" ? 4 : 2),
    write: String,
  },
  minimap: booleanDefaultTrue("veltrane.minimap"),
  wordWrap: booleanDefaultFalse("veltrane.wrap"),
  showLineNumbers: booleanDefaultTrue("veltrane.lineNumbers"),
  editorFont: {
    key: "veltrane.editorFont",
    read: (raw) => (raw === null || raw === "" ? PREFERENCE_DEFAULTS.editorFont : raw),
    write: (value) => value,
  },
  smoothCaret: booleanDefaultTrue("veltrane.smoothCaret"),
  renderWhitespace: booleanDefaultFalse("veltrane.renderWhitespace"),
  recentFolders: jsonList("veltrane.recent.v1", keepRecentFolders),
  bookmarks: jsonList<Bookmark>("veltrane.bookmarks.v1"),
  snippets: jsonList<Snippet>("veltrane.snippets.v1"),
  scratch: { key: "veltrane.scratch.v1", read: (raw) => raw ?? "", write: (value) => value },
  aiMode: {
    key: "veltrane.aiMode",
    read: (raw) => (raw === "ollama" || raw === "gemini" ? raw : "offline"),
    write: (value) => value,
  },
  aiModel: {
    key: "veltrane.aiModel",
    read: (raw) => (raw === null || raw === "" ? DEFAULT_AI_MODEL : raw),
    write: (value) => value,
  },
  enabledPlugins: jsonList("veltrane.plugins", (list) =>
    list.filter((id): id is string => typeof id === "string" && PLUGIN_IDS.includes(id)),
  ),
  pluginFavorites: jsonList<string>("veltrane.pluginFavorites"),
  screenReader: {
    key: "veltrane.screenReader",
    read: (raw) => (raw === "on" || raw === "off" ? raw : "auto"),
    write: (value) => value,
  },
  languageServers: {
    key: "veltrane.languageServers",
    read: readServerOverrides,
    write: (value) => JSON.stringify(value),
  },
  languageServersOff: jsonList("veltrane.languageServersOff", (list) =>
    list.filter((id): id is string => typeof id === "string"),
  ),
  gitAutoFetch: booleanDefaultTrue("veltrane.gitAutoFetch"),
  gitBlameLine: booleanDefaultTrue("veltrane.gitBlameLine"),
  terminalShell: booleanDefaultFalse("veltrane.terminalShell"),
  gitChangeMarks: booleanDefaultTrue("veltrane.gitChangeMarks"),
  sshConfigFile: {
    key: "veltrane.sshConfigFile",
    read: (raw) => raw ?? "",
    write: (value) => value,
  },
  debugBreakpoints: {
    key: "veltrane.debugBreakpoints",
    read: readStoredBreakpoints,
    write: writeStoredBreakpoints,
  },
  debugPrograms: {
    key: "veltrane.debugPrograms",
    read: readStoredPrograms,
    write: (value) => JSON.stringify(value),
  },
};

export const STORED_FIELD_NAMES = Object.keys(STORED_FIELDS) as (keyof StoredFields)[];

/** Reads every stored field; an absent or invalid value yields its default. */
export function readStoredFields(get: (key: string) => string | null): StoredFields {
  const fields: Partial<Record<keyof StoredFields, unknown>> = {};
  for (const name of STORED_FIELD_NAMES) {
    fields[name] = STORED_FIELDS[name].read(get(STORED_FIELDS[name].key));
  }
  return fields as StoredFields;
}

/** The storage key and text of one field. */
export function encodeStoredField<K extends keyof StoredFields>(
  name: K,
  value: StoredFields[K],
): [key: string, text: string] {
  const codec = STORED_FIELDS[name];
  return [codec.key, codec.write(value)];
}
