import type { Message } from "../i18n/texts";
import type { Document } from "./documents";
import type { FrameState } from "./frame";
import { languageOf } from "./languages";
import { applyTextEdits, type FileEdits, type OutlineEntry } from "./lspConvert";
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

/** The open documents a rename changes and the files it writes. */
export function splitByOpen(
  files: readonly FileEdits[],
  tabs: readonly Pick<Document, "id" | "path">[],
): { open: (FileEdits & { documentId: number })[]; closed: FileEdits[] } {
  const open: (FileEdits & { documentId: number })[] = [];
  const closed: FileEdits[] = [];
  for (const file of files) {
    const doc = tabs.find((entry) => entry.path === file.path);
    if (doc === undefined) closed.push(file);
    else open.push({ ...file, documentId: doc.id });
  }
  return { open, closed };
}

type LanguageServersSlice = Slice<LanguageServersState & TabsState & FrameState>;

/** How edits reach open documents: the shown one through its editor, others as new texts. */
export interface OpenDocumentEditing {
  /** Applies edits to the shown document's editor as one undoable step; false if not shown. */
  applyInEditor(documentId: number, edits: FileEdits["edits"]): boolean;
  documentText(id: number): string | undefined;
  setDocumentValue(id: number, value: string): void;
}

export function languageServersActions(store: LanguageServersSlice, services: WorkbenchServices) {
  const set = store.setState;
  const get = store.getState;
  return {
    setServers: (servers: readonly KnownServer[]) =>
      set({
        lspServers: servers.map(({ id, name, languages }) => ({ id, name, languages })),
      }),
    setServerStatus: (id: string, phase: ServerPhase, message: string | null) =>
      set((state) => ({ lspStatus: { ...state.lspStatus, [id]: { phase, message } } })),
    setOutline: (documentId: number, rows: OutlineEntry[] | null) =>
      set({ lspOutline: rows === null ? null : { documentId, rows } }),
    setLanguageServers: (languageServers: Record<string, string[]>) => set({ languageServers }),

    /**
     * Applies a rename's edits: open documents through the editor (undoable), files that are not
     * open written only after the person confirmed the list of them; declining changes nothing.
     * Resolves to whether the rename was applied.
     */
    applyRename: async (
      files: readonly FileEdits[],
      unsupported: readonly string[],
      editing: OpenDocumentEditing,
    ): Promise<boolean> => {
      if (unsupported.length > 0) {
        set({ notice: { key: "lsp.renameUnsupported" } });
        return false;
      }
      const { open, closed } = splitByOpen(files, get().tabs);
      if (closed.length > 0) {
        const question = [
          services.text("lsp.renameClosedFiles"),
          ...closed.map((file) => file.path),
          "",
          services.text("lsp.renameConfirm"),
        ].join("\n");
        if (!services.confirmer.confirm(question)) return false;
      }
      const failures: string[] = [];
      for (const file of open) {
        if (editing.applyInEditor(file.documentId, file.edits)) continue;
        const text = editing.documentText(file.documentId);
        if (text === undefined) continue;
        const outcome = applyTextEdits(text, file.edits);
        if ("error" in outcome) failures.push(`${file.path}: ${outcome.error}`);
        else editing.setDocumentValue(file.documentId, outcome.text);
      }
      for (const file of closed) {
        try {
          const read = await services.backend.invoke("read_text_file", { path: file.path });
          const outcome = applyTextEdits(read.content, file.edits);
          if ("error" in outcome) {
            failures.push(`${file.path}: ${outcome.error}`);
            continue;
          }
          // Written only over the text the edits were made for.
          await services.backend.invoke("write_text_file", {
            path: file.path,
            content: outcome.text,
            expectedVersion: read.version,
          });
        } catch (failure) {
          failures.push(
            `${file.path}: ${failure instanceof Error ? failure.message : String(failure)}`,
          );
        }
      }
      if (failures.length > 0) set({ notice: { text: failures.join("\n") } });
      return true;
    },
  };
}
