import type { Message } from "../i18n/texts";
import type { LspServer } from "../services/commands";
import { parseCommandLine } from "./serverCommandLine";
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
  /** The preference: servers the person turned off (never started). */
  languageServersOff: string[];
  /** The servers as the settings page lists them (found or not, where), once it asked. */
  lspServerList: LspServer[] | null;
  /** A restart the person asked for: the server, and a count telling one request from the next. */
  lspRestart: { id: string; count: number } | null;
}

export function initialLanguageServers(stored: {
  languageServers: Record<string, string[]>;
  languageServersOff: string[];
}): LanguageServersState {
  return {
    languageServers: stored.languageServers,
    languageServersOff: stored.languageServersOff,
    lspServerList: null,
    lspRestart: null,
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
  const actions = {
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

    /** Asks the back end for the servers with the commands now chosen, for the settings page. */
    loadServerList: async (): Promise<void> => {
      const overrides = store.getState().languageServers;
      try {
        const { servers } = await services.backend.invoke("lsp_servers", { overrides });
        if (store.getState().languageServers === overrides) set({ lspServerList: servers });
      } catch {
        set({ lspServerList: [] }); // outside the program's window there are no servers
      }
    },

    /** Turns a server on or off; its sessions end or start with the documents open. */
    setServerEnabled: (id: string, on: boolean) =>
      set((state) => {
        const rest = state.languageServersOff.filter((entry) => entry !== id);
        return { languageServersOff: on ? rest : [...rest, id] };
      }),

    /**
     * The command a server starts with, as typed; blank returns to the built-in one. The error's
     * key when the line cannot be read (nothing changes then).
     */
    setServerCommand: (id: string, line: string): "lsp.unclosedQuote" | null => {
      const parsed = parseCommandLine(line);
      if ("error" in parsed) return "lsp.unclosedQuote";
      const { [id]: _previous, ...others } = store.getState().languageServers;
      set({
        languageServers: parsed.argv.length === 0 ? others : { ...others, [id]: parsed.argv },
      });
      void actions.loadServerList();
      return null;
    },

    /** Starts a server's sessions again. */
    restartServer: (id: string) =>
      set((state) => ({ lspRestart: { id, count: (state.lspRestart?.count ?? 0) + 1 } })),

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
  return actions;
}
