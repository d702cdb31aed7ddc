import { activeEditor, currentText, insertAsOneEdit } from "../services/activeEditor";
import type { ExplorerState } from "./explorer";
import type { FrameState } from "./frame";
import { languageOf } from "./languages";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import type { StatusbarState } from "./statusbar";
import type { Bookmark, Snippet, StoredFields } from "./storage";
import { activeDocument, revealInDocument, type TabsState } from "./tabs";

// Bookmarks, snippets, the notes and the project dashboard.

export const BOOKMARKS_MAX = 150;
export const SNIPPETS_MAX = 100;
export const SNIPPET_NAME_MAX = 80;
export const SNIPPET_CONTENT_MAX = 50000;
/** The source label of a snippet's insertion on the editor's undo stack. */
export const SNIPPET_EDIT_SOURCE = "veltrane-snippet";

export const SNIPPET_PROMPT = "Название сниппета";
export const SNIPPET_EMPTY_NOTICE = "Выдели код или открой непустой файл";
export const SNIPPET_SAVED_NOTICE = "Сниппет сохранён";
export const NO_EDITOR_NOTICE = "Открой файл";

export interface SnippetsState {
  /** Stored as read: entries of another shape are kept, and skipped when drawn. */
  bookmarks: Bookmark[];
  /** Newest first; stored as read, like the bookmarks. */
  snippets: Snippet[];
  /** The notes of the dashboard. */
  scratch: string;
  /** The dashboard's file filter; not stored. */
  hubFilter: string;
}

export function initialSnippets(stored: StoredFields): SnippetsState {
  return {
    bookmarks: stored.bookmarks,
    snippets: stored.snippets,
    scratch: stored.scratch,
    hubFilter: "",
  };
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null;

/** True for a bookmark of the shape the view draws. */
export function isBookmark(value: unknown): value is Bookmark {
  return (
    isRecord(value) &&
    typeof value.file === "string" &&
    typeof value.line === "number" &&
    typeof value.name === "string"
  );
}

/** True for a snippet of the shape the view draws. */
export function isSnippet(value: unknown): value is Snippet {
  return (
    isRecord(value) &&
    typeof value.id === "number" &&
    typeof value.name === "string" &&
    typeof value.language === "string" &&
    typeof value.content === "string"
  );
}

/** The key under which a document's bookmarks are kept: its path, or its name when unsaved. */
export function bookmarkFile(doc: { path: string | null; name: string }): string {
  return doc.path ?? doc.name;
}

export function isBookmarked(list: readonly unknown[], file: string, line: number): boolean {
  return list.some((entry) => isBookmark(entry) && entry.file === file && entry.line === line);
}

/** The list after toggling a bookmark on a file's line, cut to its last entries. */
export function toggledBookmarks(list: readonly unknown[], entry: Bookmark): Bookmark[] {
  const matches = (other: unknown) =>
    isBookmark(other) && other.file === entry.file && other.line === entry.line;
  const next = list.some(matches) ? list.filter((other) => !matches(other)) : [...list, entry];
  return next.slice(-BOOKMARKS_MAX) as Bookmark[];
}

/** The list with a new snippet in front, cut to its first entries. */
export function withSnippet(list: readonly Snippet[], snippet: Snippet): Snippet[] {
  return [snippet, ...list].slice(0, SNIPPETS_MAX);
}

/**
 * A fresh snippet id: the time in milliseconds, or one more than the largest id in the list when
 * that is not larger, so that deleting one snippet never deletes another saved the same moment.
 */
export function snippetId(list: readonly unknown[], now: number): number {
  let largest = -Infinity;
  for (const entry of list) if (isSnippet(entry)) largest = Math.max(largest, entry.id);
  return Math.max(now, largest + 1);
}

type SnippetsSlice = Slice<
  SnippetsState & TabsState & StatusbarState & FrameState & ExplorerState & { homeVisible: boolean }
>;

/** Opens a file at a line, as the tabs area does. */
type OpenPath = (path: string, line?: number) => unknown;

export function snippetsActions(store: SnippetsSlice, services: WorkbenchServices) {
  const get = store.getState;
  const set = store.setState;

  return {
    toggleBookmark: () => {
      const state = get();
      const doc = activeDocument(state);
      if (doc === undefined) return;
      // The editor's own cursor: the workbench learns of a move only after its frame is drawn.
      const shown = activeEditor.current;
      const line = shown?.documentId === doc.id ? shown.cursorLine() : state.cursorPosition.line;
      const entry = { file: bookmarkFile(doc), line, name: doc.name };
      set({ bookmarks: toggledBookmarks(state.bookmarks, entry) });
    },

    /** Removes exactly the entry at this place of the stored list. */
    removeBookmark: (index: number) =>
      set((state) => ({ bookmarks: state.bookmarks.filter((_, at) => at !== index) })),

    /**
     * Shows a bookmarked line: an open document with that file becomes active, any other file is
     * opened; either way the line is revealed once the document's editor shows it.
     */
    openBookmark: (bookmark: Bookmark, openPath: OpenPath) => {
      const open = get().tabs.find((doc) => bookmarkFile(doc) === bookmark.file);
      if (open === undefined) void openPath(bookmark.file, bookmark.line);
      else revealInDocument(store, open.id, bookmark.line);
    },

    saveSnippet: () => {
      const doc = activeDocument(get());
      if (doc === undefined) return;
      const answer = services.prompter.prompt(SNIPPET_PROMPT, `${doc.name} fragment`);
      if (answer === null || answer.trim() === "") return;
      // The document may have changed while the prompt was open.
      const current = activeDocument(get()) ?? doc;
      const selected = activeEditor.current?.selectedText() ?? "";
      const content = (selected !== "" ? selected : currentText(current)).slice(
        0,
        SNIPPET_CONTENT_MAX,
      );
      if (content.trim() === "") {
        set({ notice: { text: SNIPPET_EMPTY_NOTICE } });
        return;
      }
      const snippets = get().snippets;
      const snippet: Snippet = {
        id: snippetId(snippets, Date.now()),
        name: answer.trim().slice(0, SNIPPET_NAME_MAX),
        language: languageOf(current.name),
        content,
      };
      set({ snippets: withSnippet(snippets, snippet), notice: { text: SNIPPET_SAVED_NOTICE } });
    },

    removeSnippet: (id: number) =>
      set((state) => ({
        snippets: state.snippets.filter((entry) => !(isSnippet(entry) && entry.id === id)),
      })),

    /** Puts a snippet in place of the editor's selection, as one edit that can be undone. */
    insertSnippet: (snippet: Snippet) => {
      if (!insertAsOneEdit(snippet.content, SNIPPET_EDIT_SOURCE)) {
        set({ notice: { text: NO_EDITOR_NOTICE } });
      }
    },

    setScratch: (scratch: string) => set({ scratch }),
    setHubFilter: (hubFilter: string) => set({ hubFilter }),
    toggleZen: () => set((state) => ({ zenMode: !state.zenMode })),
    toggleStats: () => set((state) => ({ statsVisible: !state.statsVisible })),
  };
}
