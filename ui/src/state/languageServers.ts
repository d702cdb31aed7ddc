import type { Message } from "../i18n/texts";
import type { ExplorerState } from "./explorer";
import type { FrameState } from "./frame";
import { languageOf } from "./languages";
import type { FileEdits } from "./lspEdits";
import type { OutlineEntry } from "./lspSymbols";
import type { OpenDocumentEditing } from "./lspRename";
import type { ServerPhase } from "./lspSessions";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import type { TabsState } from "./tabs";

// The language servers as the workbench shows them: which servers there are, how each one is,
// the outline a server gave for the active document, and renames that reach other files. The
// sessions themselves live with the editor (editor/languageServers.ts), which loads with it.

/** A server as the status bar names it. */
export interface KnownServer {
  id: string;
  name: string;
  languages: string[];
}

export interface ServerStatus {
  phase: ServerPhase;
  /** The back end's text: why it could not start or why it stopped. */
  message: string | null;
}

export interface LanguageServersState {
  /** The preference: server id → the command that starts it (replacing or adding a server). */
  languageServers: Record<string, string[]>;
  /** The servers the back end knows, once the editor asked. */
  lspServers: KnownServer[];
  lspStatus: Record<string, ServerStatus>;
  /** The outline of a document from its server; the outline view prefers it to its own. */
  lspOutline: { documentId: number; rows: OutlineEntry[] } | null;
}

export function initialLanguageServers(stored: {
  languageServers: Record<string, string[]>;
}): LanguageServersState {
  return {
    languageServers: stored.languageServers,
    lspServers: [],
    lspStatus: {},
    lspOutline: null,
  };
}

/** What the status bar shows for the active document's server; null when none serves it. */
export interface ServerStatusItem {
  /** The server's name, or the reason it stopped. */
  label: string;
  tooltip: Message;
  /** off: not installed or ended; failed: stopped for good. */
  tone: "ok" | "busy" | "off" | "failed";
}

export function serverStatusItem(
  state: Pick<TabsState, "tabs" | "activeTabId"> &
    Pick<LanguageServersState, "lspServers" | "lspStatus">,
): ServerStatusItem | null {
  const doc = state.tabs.find((entry) => entry.id === state.activeTabId);
  if (doc === undefined || doc.path === null) return null;
  const language = languageOf(doc.name);
  const server = state.lspServers.find((entry) => entry.languages.includes(language));
  if (server === undefined) return null;
  const status = state.lspStatus[server.id];
  if (status === undefined) return null;
  switch (status.phase) {
    case "missing":
      return {
        label: server.name,
        tooltip: { text: status.message ?? server.name },
        tone: "off",
      };
    case "failed":
      return {
        label: status.message ?? server.name,
        tooltip: { text: status.message ?? server.name },
        tone: "failed",
      };
    case "running":
      return { label: server.name, tooltip: { key: "lsp.running" }, tone: "ok" };
    case "ended":
      return { label: server.name, tooltip: { key: "lsp.ended" }, tone: "off" };
    default:
      return { label: server.name, tooltip: { key: `lsp.${status.phase}` }, tone: "busy" };
  }
}

type LanguageServersSlice = Slice<
  LanguageServersState & TabsState & FrameState & Pick<ExplorerState, "root">
>;

export function languageServersActions(store: LanguageServersSlice, services: WorkbenchServices) {
  const set = store.setState;
  return {
    setServers: (servers: readonly KnownServer[]) =>
      set({
        lspServers: servers.map(({ id, name, languages }) => ({ id, name, languages })),
        lspStatus: {},
      }),
    setServerStatus: (id: string, phase: ServerPhase, message: string | null) =>
      set((state) => ({ lspStatus: { ...state.lspStatus, [id]: { phase, message } } })),
    setOutline: (documentId: number, rows: OutlineEntry[] | null) =>
      set({ lspOutline: rows === null ? null : { documentId, rows } }),
    setLanguageServers: (languageServers: Record<string, string[]>) => set({ languageServers }),

    /**
     * Applies a rename's edits: open documents through the editor (undoable), files that are not
     * open written only after the person confirmed the list of them; declining changes nothing.
     * Resolves to whether the rename was applied. Its code loads with the first rename.
     */
    applyRename: async (
      files: readonly FileEdits[],
      unsupported: readonly string[],
      editing: OpenDocumentEditing,
    ): Promise<boolean> =>
      (await import("./lspRename")).applyRename(store, services, files, unsupported, editing),
  };
}
