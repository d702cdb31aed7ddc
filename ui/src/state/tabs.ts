import { activeEditor, currentText } from "../services/activeEditor";
import { openDialog, saveDialog } from "../services/backend";
import { CHANGED_ON_DISK, type SaveBackup } from "../services/records";
import type { KeyValueStore } from "../services/storage";
import {
  documentsFromDrafts,
  fileNameOf,
  isModified,
  readDrafts,
  sampleDocument,
  type Document,
} from "./documents";
import { diskActions } from "./tabsDisk";
import { showError, type FrameState } from "./frame";
import type { HomeState } from "./home";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import { DRAFTS_KEY } from "./storage";

// The open documents, their tabs and the file operations on them.

export interface TabsState {
  /** Open editor tabs, in display order. */
  tabs: Document[];
  /** The active document's id; -1 when there is none. */
  activeTabId: number;
  /** True once the first editor instance has mounted, never false again. */
  editorReady: boolean;
  /** The next document id; ids start at 1 and are never reused. */
  nextDocumentId: number;
  /**
   * A line to show once the document's editor shows it: set by every "open at a line" (search
   * matches, bookmarks, problems, the outline), taken by the editor when it shows that document,
   * whether it is drawn just now or was there already.
   */
  pendingReveal: PendingReveal | null;
}

export interface PendingReveal {
  documentId: number;
  /** From 1. */
  line: number;
  /** From 1; the line's start when absent. */
  column?: number;
}

/** Documents from the stored drafts, or the sample document. */
export function initialTabs(kv: KeyValueStore): TabsState {
  const drafts = readDrafts(kv.get(DRAFTS_KEY));
  const tabs = drafts === null ? [sampleDocument(1)] : documentsFromDrafts(drafts, 1);
  return {
    tabs,
    activeTabId: 1,
    editorReady: false,
    nextDocumentId: tabs.length + 1,
    pendingReveal: null,
  };
}

export function activeDocument(state: TabsState): Document | undefined {
  return state.tabs.find((doc) => doc.id === state.activeTabId);
}

type TabsSlice = Slice<TabsState & HomeState & FrameState>;

/**
 * Copies the shown document's text from the editor into its `value` (a no-op while the editor
 * holds nothing newer). Called before the text is written anywhere.
 */
export function syncLiveText(store: Slice<TabsState>): void {
  const editor = activeEditor.current;
  if (editor === null) return;
  const doc = store.getState().tabs.find((entry) => entry.id === editor.documentId);
  if (doc === undefined) return;
  const text = currentText(doc);
  if (text === doc.value) return;
  store.setState((state) => ({
    tabs: state.tabs.map((entry) => (entry.id === doc.id ? { ...entry, value: text } : entry)),
  }));
}

/**
 * Shows an open document with one of its lines revealed and the cursor at its start: the document
 * becomes the active one and its editor reveals the line when it shows it. False when no such
 * document is open.
 */
export function revealInDocument(
  store: Slice<Pick<TabsState, "tabs" | "activeTabId" | "pendingReveal"> & HomeState>,
  documentId: number,
  line: number,
  column?: number | null,
): boolean {
  if (!store.getState().tabs.some((doc) => doc.id === documentId)) return false;
  const reveal: PendingReveal = { documentId, line: Math.max(1, Math.floor(line)) };
  if (column != null) reveal.column = Math.max(1, Math.floor(column));
  store.setState({ activeTabId: documentId, homeVisible: false, pendingReveal: reveal });
  return true;
}

/**
 * The place the editor of a document should reveal now, taken out of the state; null when none
 * waits for that document.
 */
export function takeReveal(
  store: Slice<Pick<TabsState, "pendingReveal">>,
  documentId: number,
): { line: number; column: number } | null {
  const pending = store.getState().pendingReveal;
  if (pending === null || pending.documentId !== documentId) return null;
  store.setState({ pendingReveal: null });
  return { line: pending.line, column: pending.column ?? 1 };
}

/** The operations on documents; each reads the current state when it acts. */
/**
 * @param afterSave runs after every successful save, so that other areas can follow it (the
 *   explorer re-reads the open folder's tree).
 */
export function tabsActions(
  store: TabsSlice,
  services: WorkbenchServices,
  afterSave: () => void = () => {},
) {
  const get = store.getState;
  const set = store.setState;
  const { backend } = services;

  const takeId = (): number => {
    const id = get().nextDocumentId;
    set({ nextDocumentId: id + 1 });
    return id;
  };

  const updateDocument = (id: number, change: Partial<Document>) =>
    set((state) => ({
      tabs: state.tabs.map((doc) => (doc.id === id ? { ...doc, ...change } : doc)),
    }));
  const markDisk = (id: number, disk: Document["disk"]) => updateDocument(id, { disk });
  // Documents being written: the watch reports their own save, which is no outside change.
  const saving = new Set<number>();

  const actions = {
    activateDocument: (id: number) =>
      set((state) => ({
        activeTabId: id,
        homeVisible: false,
        // A line waiting for another document is no longer wanted.
        pendingReveal: state.pendingReveal?.documentId === id ? state.pendingReveal : null,
      })),

    /** Replaces a document's whole text (a tool's result); a shown editor follows. */
    setDocumentValue: (id: number, value: string) => {
      syncLiveText(store);
      const doc = get().tabs.find((entry) => entry.id === id);
      if (doc !== undefined && doc.value !== value)
        updateDocument(id, { value, modified: undefined });
    },

    /** The editor reports whether the text it shows differs from the saved text. */
    setDocumentModified: (id: number, modified: boolean) => {
      const doc = get().tabs.find((entry) => entry.id === id);
      if (doc !== undefined && doc.modified !== modified) updateDocument(id, { modified });
    },

    /** A document's current text; see `currentText`. */
    documentText: (id: number): string | undefined => {
      const doc = get().tabs.find((entry) => entry.id === id);
      return doc === undefined ? undefined : currentText(doc);
    },

    /** Copies the shown document's text from the editor into the state. */
    syncLiveText: () => syncLiveText(store),

    markEditorReady: () => set({ editorReady: true }),

    /** Shows an open document at a line; see `revealInDocument`. */
    revealInDocument: (documentId: number, line: number, column?: number | null) =>
      revealInDocument(store, documentId, line, column),

    /** The line the editor of this document reveals now, if one waits for it. */
    takeReveal: (documentId: number) => takeReveal(store, documentId),

    newDocument: () => {
      set({ homeVisible: false, openMenu: null });
      const id = takeId();
      const doc: Document = {
        id,
        path: null,
        name: `untitled-${id}.txt`,
        value: "",
        savedValue: "",
      };
      set((state) => ({ tabs: [...state.tabs, doc], activeTabId: id }));
    },

    /** A text of no file (a file as it was in a commit) as a read-only tab. */
    openReadOnly: (name: string, value: string) => {
      const id = takeId();
      const doc: Document = { id, path: null, name, value, savedValue: value, readOnly: true };
      set((state) => ({ tabs: [...state.tabs, doc], activeTabId: id, homeVisible: false }));
    },

    /**
     * Opens a file as a tab, or shows its open tab; with a line, that line is revealed once the
     * file's editor shows it.
     */
    openPath: async (path: string, line?: number, column?: number | null) => {
      set({ homeVisible: false });
      // Paths compare exactly: a.txt and A.TXT are two files.
      const open = get().tabs.find((doc) => doc.path === path);
      if (open !== undefined) {
        if (line !== undefined) revealInDocument(store, open.id, line, column);
        else actions.activateDocument(open.id);
        return;
      }
      try {
        const file = await backend.invoke("read_text_file", { path });
        const id = takeId();
        const doc: Document = {
          id,
          path: file.path,
          name: fileNameOf(file.path),
          value: file.content,
          savedValue: file.content,
          version: file.version,
        };
        set((state) => ({ tabs: [...state.tabs, doc], activeTabId: id, notice: null }));
        if (line !== undefined) revealInDocument(store, id, line, column);
      } catch (failure) {
        showError(store, failure);
      }
    },

    openFileDialog: async () => {
      set({ openMenu: null });
      try {
        const path = await openDialog(backend, {
          title: services.text("workbench.open"),
          directory: false,
        });
        if (path !== null) await actions.openPath(path);
      } catch (failure) {
        showError(store, failure);
      }
    },

    /**
     * Writes a document to disk; resolves to whether it was written. A save over the document's
     * own file is refused when the file changed since the document read it (the document then
     * shows the changed-on-disk bar); `overwrite` writes regardless (the bar's "Keep mine").
     */
    saveDocument: async (id: number, saveAs: boolean, overwrite = false): Promise<boolean> => {
      set({ openMenu: null });
      syncLiveText(store);
      const doc = get().tabs.find((entry) => entry.id === id);
      if (doc === undefined) return false;
      // The text as it is when the save begins; typing meanwhile stays modified.
      const text = doc.value;
      let target = doc.path;
      try {
        if (saveAs || target === null) {
          target = await saveDialog(backend, {
            title: services.text("workbench.saveAs"),
            defaultPath: doc.path ?? doc.name,
          });
        }
        if (target === null) return false;
        if (get().tabs.some((other) => other.id !== id && other.path === target)) {
          set({ notice: { key: "workbench.fileExists" } });
          return false;
        }
        const expectedVersion =
          !overwrite && target === doc.path && doc.version !== undefined ? doc.version : null;
        saving.add(id);
        await backend.invoke("write_text_file", {
          path: target,
          content: text,
          ...(expectedVersion !== null ? { expectedVersion } : {}),
        });
      } catch (failure) {
        saving.delete(id);
        if (failure instanceof Error && failure.message === CHANGED_ON_DISK) {
          markDisk(id, "changed");
          return false;
        }
        showError(store, failure);
        return false;
      }
      const saved = target;
      const version = await backend
        .invoke("text_file_version", { path: saved })
        .catch(() => undefined);
      set((state) => ({
        tabs: state.tabs.map((entry) =>
          entry.id === id
            ? {
                ...entry,
                path: saved,
                name: fileNameOf(saved),
                savedValue: text,
                modified: entry.value === text ? false : undefined,
                version,
                disk: undefined,
              }
            : entry,
        ),
        notice: null,
      }));
      saving.delete(id);
      afterSave();
      return true;
    },

    ...diskActions(store, services, {
      saving,
      updateDocument,
      saveDocument: (id: number, overwrite: boolean): Promise<boolean> =>
        actions.saveDocument(id, false, overwrite),
      syncLiveText: () => syncLiveText(store),
    }),

    /**
     * At start: copies of old texts that unfinished saves left behind become documents (unsaved,
     * under the file's name), and the copies are then removed.
     */
    recoverSaveBackups: async (): Promise<void> => {
      let copies: SaveBackup[];
      try {
        copies = await backend.invoke("save_backups_list");
      } catch {
        return;
      }
      if (copies.length === 0) return;
      for (const copy of copies) {
        const id = takeId();
        const doc: Document = {
          id,
          path: null,
          name: copy.name,
          value: copy.content,
          savedValue: "",
        };
        set((state) => ({ tabs: [...state.tabs, doc] }));
        await backend.invoke("save_backup_discard", { path: copy.path }).catch(() => null);
      }
      set({ notice: { key: "frame.recovered" } });
    },

    closeDocument: (id: number) => {
      const doc = get().tabs.find((entry) => entry.id === id);
      if (doc === undefined) return;
      if (isModified(doc)) {
        const question = [
          services.text("workbench.unsaved"),
          doc.name,
          services.text("workbench.closeQuestion"),
        ].join("\n");
        if (!services.confirmer.confirm(question)) return;
      }
      set((state) => {
        const tabs = state.tabs.filter((entry) => entry.id !== id);
        if (state.activeTabId !== id) return { tabs };
        return { tabs, activeTabId: tabs.length > 0 ? tabs[tabs.length - 1].id : -1 };
      });
    },
  };
  return actions;
}
