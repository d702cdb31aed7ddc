import type { Message } from "../i18n/texts";
import type { SearchAllEvent, SearchAllMatch, SearchAllSummary } from "../services/records";
import type { Subscription } from "../services/streams";
import { isModified } from "./documents";
import type { ExplorerState } from "./explorer";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import type { TabsState } from "./tabs";

// "Search all": the whole tree searched with the options, its matches streamed in from the back
// end and gathered per file.

export interface SearchOptions {
  matchCase: boolean;
  wholeWord: boolean;
  regex: boolean;
  /** Globs of the files to search, separated by commas; "" for all. */
  include: string;
  /** Globs of files and folders to leave out. */
  exclude: string;
}

/** The matches of one file, in the order they were found. */
export interface SearchFileGroup {
  path: string;
  /** The file's content as searched, for the back end's "changed since" check. */
  hash: string;
  /** Matches in the file, listed or not. */
  count: number;
  matches: SearchAllMatch[];
}

/** A "Search all" run: what it was asked and what it found so far. */
export interface SearchAllResult {
  root: string;
  query: string;
  options: SearchOptions;
  /** The replacement the back end worked each match's replacement out with; null: none. */
  replace: string | null;
  files: SearchFileGroup[];
  running: boolean;
  /** Files read so far, while it runs. */
  progress: number;
  summary: SearchAllSummary | null;
  /** Stopped by the user before the end. */
  cancelled: boolean;
}

/** Something a replace did not do, and why. */
export interface SearchNote {
  path: string;
  note: Message;
}

/** What "Search all" and its replace keep in the workbench state. */
export interface SearchAllState {
  searchQuery: string;
  searchOptions: SearchOptions;
  /** The replace field and its buttons are shown. */
  replaceOpen: boolean;
  replaceText: string;
  /** The last "Search all"; while it is set the panel shows it instead of the capped results. */
  searchAll: SearchAllResult | null;
  /** Why the last search could not run (a regular expression that does not compile). */
  searchError: string | null;
  /** What the last replace left alone. */
  replaceNotes: SearchNote[];
  /** Matches the last replace changed; null before any. */
  replacedCount: number | null;
}

export const NO_SEARCH_OPTIONS: SearchOptions = {
  matchCase: false,
  wholeWord: false,
  regex: false,
  include: "",
  exclude: "",
};

/** Merges file events into the groups, a file's later events after its first. */
export function mergeFileEvents(
  files: readonly SearchFileGroup[],
  events: readonly Extract<SearchAllEvent, { kind: "file" }>[],
): SearchFileGroup[] {
  const next = [...files];
  const index = new Map(next.map((group, i) => [group.path, i]));
  for (const event of events) {
    const at = index.get(event.path);
    if (at === undefined) {
      index.set(event.path, next.length);
      next.push({
        path: event.path,
        hash: event.hash,
        count: event.count,
        matches: event.matches,
      });
    } else {
      const group = next[at];
      next[at] = {
        ...group,
        count: group.count + event.count,
        matches: [...group.matches, ...event.matches],
      };
    }
  }
  return next;
}

/** What the search needs of the documents: reading and replacing an open document's text. */
export interface SearchDocuments {
  documentText(id: number): string | undefined;
  /** Replaces a document's text; a shown editor takes it as one undoable edit. */
  setDocumentValue(id: number, value: string): void;
}

type SearchAllSlice = Slice<SearchAllState & Pick<ExplorerState, "root"> & Pick<TabsState, "tabs">>;

/** Runs "Search all" and ends it; one run at a time, a new one ending the one before. */
export function searchAllRunner(
  store: SearchAllSlice,
  services: WorkbenchServices,
  documents: SearchDocuments,
) {
  const get = store.getState;
  const set = store.setState;

  // The running "Search all": its stream and a number telling runs apart.
  let run = 0;
  let subscription: Subscription | null = null;
  let pending: SearchAllEvent[] = [];
  let flushQueued = false;

  const updateRun = (mine: number, change: (result: SearchAllResult) => SearchAllResult) => {
    const result = get().searchAll;
    if (mine !== run || result === null) return;
    set({ searchAll: change(result) });
  };

  // Events arrive in batches: the state changes once per batch, not once per file.
  const flush = (mine: number) => {
    flushQueued = false;
    const events = pending;
    pending = [];
    if (events.length === 0) return;
    updateRun(mine, (result) => {
      const files = events.filter((e) => e.kind === "file");
      let next =
        files.length > 0 ? { ...result, files: mergeFileEvents(result.files, files) } : result;
      for (const event of events) {
        if (event.kind === "progress") next = { ...next, progress: event.files };
        if (event.kind === "done") {
          const { kind: _, ...summary } = event;
          next = { ...next, summary, progress: summary.files };
        }
      }
      return next;
    });
  };

  const receive = (mine: number, event: SearchAllEvent) => {
    if (mine !== run) return;
    pending.push(event);
    if (!flushQueued) {
      flushQueued = true;
      queueMicrotask(() => flush(mine));
    }
  };

  const finish = (mine: number, error: string | null) => {
    if (mine !== run) return;
    flush(mine);
    subscription = null;
    updateRun(mine, (result) => ({ ...result, running: false }));
    if (error !== null) set({ searchError: error });
  };

  const cancelSearchAll = async (): Promise<void> => {
    const current = subscription;
    subscription = null;
    if (current === null) return;
    const result = get().searchAll;
    if (result !== null && result.running) set({ searchAll: { ...result, cancelled: true } });
    await current.end().catch(() => undefined);
  };

  const runSearchAll = async (): Promise<void> => {
    const { root, searchQuery, searchOptions, replaceOpen, replaceText } = get();
    if (root === null || searchQuery.trim() === "") return;
    await cancelSearchAll();
    const mine = ++run;
    pending = [];
    const replace = replaceOpen ? replaceText : null;
    // Documents edited in the editor are searched as they are there, not as saved.
    const edited: Record<string, string> = {};
    for (const doc of get().tabs) {
      if (doc.path === null || !isModified(doc)) continue;
      const text = documents.documentText(doc.id);
      if (text !== undefined) edited[doc.path] = text;
    }
    set({
      searchAll: {
        root,
        query: searchQuery,
        options: searchOptions,
        replace,
        files: [],
        running: true,
        progress: 0,
        summary: null,
        cancelled: false,
      },
      searchError: null,
      replaceNotes: [],
      replacedCount: null,
    });
    try {
      const opened = await services.streams.open(
        "search_all_start",
        { event: (event) => receive(mine, event), end: (error) => finish(mine, error) },
        {
          root,
          query: searchQuery,
          matchCase: searchOptions.matchCase,
          wholeWord: searchOptions.wholeWord,
          regex: searchOptions.regex,
          include: searchOptions.include.trim() === "" ? null : searchOptions.include,
          exclude: searchOptions.exclude.trim() === "" ? null : searchOptions.exclude,
          replace,
          documents: Object.keys(edited).length === 0 ? null : JSON.stringify(edited),
        },
      );
      if (mine !== run) {
        void opened.end().catch(() => undefined);
        return;
      }
      if (get().searchAll?.running === true) subscription = opened;
    } catch (failure) {
      if (mine !== run) return;
      set({
        searchAll: null,
        searchError: failure instanceof Error ? failure.message : String(failure),
      });
    }
  };

  return { runSearchAll, cancelSearchAll };
}
