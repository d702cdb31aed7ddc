import { createStore, type StoreApi } from "zustand/vanilla";
import { platformTexts } from "../i18n/platform";
import { text } from "../i18n/workbench";
import type { Backend } from "../services/backend";
import type { Confirmer } from "../services/dialogs";
import type { KeyValueStore } from "../services/storage";
import type { Timers } from "../services/timers";
import {
  documentsFromDrafts,
  fileNameOf,
  isModified,
  readDrafts,
  sampleDocument,
  type Document,
} from "./documents";
import { DRAFTS_KEY, readStoredFields, type StoredFields } from "./storage";
import { pickPreferences, stepFontSize, type Preferences } from "./preferences";
import type {
  EditionInfo,
  InstalledPlugin,
  InstalledTemplate,
  SearchHit,
  TextFile,
  TreeNode,
} from "./records";

export type SidebarView =
  "files" | "search" | "outline" | "plugins" | "git" | "bookmarks" | "snippets" | "dashboard";

export interface Problem {
  line: number;
  message: string;
  severity: number;
}

export interface CursorPosition {
  line: number;
  column: number;
}

export interface WorkbenchState extends StoredFields {
  tabs: Document[];
  activeTabId: number;
  homeVisible: boolean;
  cursorPosition: CursorPosition;
  problems: Problem[];
  editorReady: boolean;
  root: string | null;
  tree: TreeNode[];
  treeGeneration: number;
  sidebar: boolean;
  sidebarView: SidebarView;
  openMenu: "file" | "lang" | null;
  zenMode: boolean;
  statsVisible: boolean;
  notice: string;
  searchQuery: string;
  searchResults: SearchHit[];
  searching: boolean;
  terminalOpen: boolean;
  terminalInput: string;
  terminalOutput: string;
  commandHistory: string[];
  historyIndex: number;
  commandRunning: boolean;
  problemsOpen: boolean;
  paletteMode: "files" | "commands" | null;
  paletteQuery: string;
  paletteIndex: number;
  settingsOpen: boolean;
  settingsTab: string;
  aiOpen: boolean;
  devToolsOpen: boolean;
  editionInfo: EditionInfo | null;
  installedPlugins: InstalledPlugin[];
  installedTemplates: InstalledTemplate[];
  diskError: string;
  /** The next document id; ids start at 1 and are never reused. */
  nextDocumentId: number;
}

export type WorkbenchStore = StoreApi<WorkbenchState>;

/** The workbench state at start: stored fields from the store, documents from the drafts. */
export function createInitialState(store: KeyValueStore): WorkbenchState {
  const stored = readStoredFields((key) => store.get(key));
  const drafts = readDrafts(store.get(DRAFTS_KEY));
  const tabs = drafts === null ? [sampleDocument(1)] : documentsFromDrafts(drafts, 1);
  return {
    ...stored,
    tabs,
    activeTabId: 1,
    homeVisible: true,
    cursorPosition: { line: 1, column: 1 },
    problems: [],
    editorReady: false,
    root: null,
    tree: [],
    treeGeneration: 0,
    sidebar: true,
    sidebarView: "files",
    openMenu: null,
    zenMode: false,
    statsVisible: false,
    notice: "",
    searchQuery: "",
    searchResults: [],
    searching: false,
    terminalOpen: false,
    terminalInput: "",
    terminalOutput: platformTexts.terminalBanner + "\n",
    commandHistory: [],
    historyIndex: -1,
    commandRunning: false,
    problemsOpen: false,
    paletteMode: null,
    paletteQuery: "",
    paletteIndex: 0,
    settingsOpen: false,
    settingsTab: "appearance",
    aiOpen: false,
    devToolsOpen: false,
    editionInfo: null,
    installedPlugins: [],
    installedTemplates: [],
    diskError: "",
    nextDocumentId: tabs.length + 1,
  };
}

export function createWorkbenchStore(initial: WorkbenchState): WorkbenchStore {
  return createStore<WorkbenchState>()(() => initial);
}

export function activeDocument(state: WorkbenchState): Document | undefined {
  return state.tabs.find((doc) => doc.id === state.activeTabId);
}

export function preferencesOf(state: WorkbenchState): Preferences {
  return pickPreferences(state);
}

export interface WorkbenchServices {
  backend: Backend;
  confirmer: Confirmer;
  timers: Timers;
  /** Reveals a line of the shown editor in its centre, if an editor is shown. */
  revealLine(line: number): void;
}

/** The operations of the workbench; each reads the current state when it acts. */
export function workbenchActions(store: WorkbenchStore, services: WorkbenchServices) {
  const get = store.getState;
  const set = store.setState;
  const { backend } = services;

  const fallback = () => set({ notice: text(get().locale, "fallback") });

  const showError = (failure: unknown) =>
    set({ notice: failure instanceof Error ? failure.message : String(failure) });

  const takeId = (): number => {
    const id = get().nextDocumentId;
    set({ nextDocumentId: id + 1 });
    return id;
  };

  const updateDocument = (id: number, change: Partial<Document>) =>
    set((state) => ({
      tabs: state.tabs.map((doc) => (doc.id === id ? { ...doc, ...change } : doc)),
    }));

  const actions = {
    showError,
    setNotice: (notice: string) => set({ notice }),

    applyPreferences: (preferences: Preferences) => set(pickPreferences(preferences)),

    /** Moves the font size by one step within its bounds. */
    stepFontSize: (direction: 1 | -1) =>
      set((state) => ({ fontSize: stepFontSize(state.fontSize, direction) })),

    showHome: () => set({ homeVisible: true }),

    activateDocument: (id: number) => set({ activeTabId: id, homeVisible: false }),

    /** The editor reports its whole text. */
    setDocumentValue: (id: number, value: string) => {
      const doc = get().tabs.find((entry) => entry.id === id);
      if (doc !== undefined && doc.value !== value) updateDocument(id, { value });
    },

    setCursorPosition: (cursorPosition: CursorPosition) => set({ cursorPosition }),

    setPaletteMode: (paletteMode: WorkbenchState["paletteMode"]) =>
      set({ paletteMode, paletteQuery: "", paletteIndex: 0 }),

    markEditorReady: () => set({ editorReady: true }),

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

    openPath: async (path: string, line?: number) => {
      set({ homeVisible: false });
      if (!backend.inHost) return fallback();
      const wanted = path.toLowerCase();
      const open = get().tabs.find((doc) => doc.path?.toLowerCase() === wanted);
      if (open !== undefined) {
        actions.activateDocument(open.id);
        if (line !== undefined) services.timers.setTimeout(() => services.revealLine(line), 200);
        return;
      }
      try {
        const file = await backend.invoke<TextFile>("read_text_file", { path });
        const id = takeId();
        const doc: Document = {
          id,
          path: file.path,
          name: fileNameOf(file.path),
          value: file.content,
          savedValue: file.content,
        };
        set((state) => ({ tabs: [...state.tabs, doc], activeTabId: id, notice: "" }));
        if (line !== undefined) services.timers.setTimeout(() => services.revealLine(line), 300);
      } catch (failure) {
        showError(failure);
      }
    },

    openFileDialog: async () => {
      set({ openMenu: null });
      if (!backend.inHost) return fallback();
      try {
        const path = await backend.openDialog({
          title: text(get().locale, "open"),
          multiple: false,
          directory: false,
        });
        if (path !== null) await actions.openPath(path);
      } catch (failure) {
        showError(failure);
      }
    },

    /** Writes a document to disk; resolves to whether it was written. */
    saveDocument: async (id: number, saveAs: boolean): Promise<boolean> => {
      set({ openMenu: null });
      const doc = get().tabs.find((entry) => entry.id === id);
      if (doc === undefined) return false;
      if (!backend.inHost) {
        fallback();
        return false;
      }
      let target = doc.path;
      try {
        if (saveAs || target === null) {
          target = await backend.saveDialog({
            title: text(get().locale, "saveAs"),
            defaultPath: doc.path ?? doc.name,
          });
        }
      } catch (failure) {
        showError(failure);
        return false;
      }
      if (target === null) return false;
      if (get().tabs.some((other) => other.id !== id && other.path === target)) {
        set({ notice: text(get().locale, "fileExists") });
        return false;
      }
      const content = doc.value;
      try {
        await backend.invoke("write_text_file", { path: target, content });
      } catch (failure) {
        showError(failure);
        return false;
      }
      updateDocument(id, { path: target, name: fileNameOf(target), savedValue: content });
      set({ notice: "" });
      return true;
    },

    closeDocument: (id: number) => {
      const doc = get().tabs.find((entry) => entry.id === id);
      if (doc === undefined) return;
      if (isModified(doc)) {
        const locale = get().locale;
        const message = [text(locale, "unsaved"), doc.name, text(locale, "closeQuestion")].join(
          "\n",
        );
        if (!services.confirmer.confirm(message)) return;
      }
      set((state) => {
        const tabs = state.tabs.filter((entry) => entry.id !== id);
        if (state.activeTabId !== id) return { tabs };
        return { tabs, activeTabId: tabs.length > 0 ? tabs[tabs.length - 1].id : -1 };
      });
    },

    /** Reads the add-ons of an installed copy; nothing outside the program's window. */
    loadDiskExtensions: async () => {
      if (!backend.inHost) return;
      try {
        const [editionInfo, installedPlugins, installedTemplates] = await Promise.all([
          backend.invoke<EditionInfo>("edition_info"),
          backend.invoke<InstalledPlugin[]>("list_installed_plugins"),
          backend.invoke<InstalledTemplate[]>("list_installed_templates"),
        ]);
        set({ editionInfo, installedPlugins, installedTemplates, diskError: "" });
      } catch (failure) {
        set({ diskError: failure instanceof Error ? failure.message : String(failure) });
      }
    },
  };
  return actions;
}

export type WorkbenchActions = ReturnType<typeof workbenchActions>;
