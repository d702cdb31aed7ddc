import type { Message } from "../i18n/texts";
import type {
  SearchAllEvent,
  SearchAllMatch,
  SearchAllSummary,
  SearchHit,
} from "../services/records";
import type { Subscription } from "../services/streams";
import { isModified } from "./documents";
import type { TabsState } from "./tabs";
import type { ExplorerState } from "./explorer";
import { showError, type FrameState } from "./frame";
import { replaceInText, shiftRemaining, type MatchEdit } from "./searchReplace";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The project search: the capped search of the open folder and, beside it, "Search all" over the
// whole tree with its options and replace across files.

/** The capped search's limits, as the panel names them. */
export const CAPPED_HIT_LIMIT = 120;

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

export interface SearchState {
  searchQuery: string;
  /** Result of the last search. */
  searchResults: SearchHit[];
  /** A search is running. */
  searching: boolean;
  searchOptions: SearchOptions;
  /** The include and exclude fields are shown. */
  searchFiltersOpen: boolean;
  /** The replace field and its buttons are shown. */
  replaceOpen: boolean;
  replaceText: string;
  /** The capped search stopped at one of its limits: there may be more than it shows. */
  searchStoppedEarly: boolean;
  /** The last "Search all"; while it is set the panel shows it instead of `searchResults`. */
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

export function initialSearch(): SearchState {
  return {
    searchQuery: "",
    searchResults: [],
    searching: false,
    searchOptions: NO_SEARCH_OPTIONS,
    searchFiltersOpen: false,
    replaceOpen: false,
    replaceText: "",
    searchStoppedEarly: false,
    searchAll: null,
    searchError: null,
    replaceNotes: [],
    replacedCount: null,
  };
}

/** Which "stopped early" line the capped search's results carry: none, or which limit it met. */
export type StoppedEarlyLine = "hits" | "files" | "noMatches" | null;

/**
 * The capped search's "stopped early" line (with its "Search all"): shown whenever it stopped at
 * a limit, matches or not, so that a word found only past the first files is not reported as
 * absent.
 */
export function stoppedEarlyLine(
  state: Pick<SearchState, "searchResults" | "searchStoppedEarly">,
): StoppedEarlyLine {
  if (!state.searchStoppedEarly) return null;
  if (state.searchResults.length >= CAPPED_HIT_LIMIT) return "hits";
  return state.searchResults.length > 0 ? "files" : "noMatches";
}

/**
 * Whether a search must go past the capped search: an option it does not have is set, or a
 * replace is wanted (which needs every match, with its place).
 */
export function needsSearchAll(state: Pick<SearchState, "searchOptions" | "replaceOpen">): boolean {
  const o = state.searchOptions;
  return (
    state.replaceOpen ||
    o.matchCase ||
    o.wholeWord ||
    o.regex ||
    o.include.trim() !== "" ||
    o.exclude.trim() !== ""
  );
}

/**
 * What a match becomes with the replacement now in the field: the back end's own result when the
 * search was run with this replacement, the field's text for a literal search; null for a regular
 * expression searched with another replacement (search again to see it).
 */
export function replacementOf(
  result: Pick<SearchAllResult, "replace"> & { options: Pick<SearchOptions, "regex"> },
  replaceText: string,
  match: SearchAllMatch,
): string | null {
  if (result.replace === replaceText && match.replacement !== undefined) return match.replacement;
  return result.options.regex ? null : replaceText;
}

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

type SearchSlice = Slice<
  SearchState & Pick<ExplorerState, "root"> & FrameState & Pick<TabsState, "tabs">
>;

/** What the search needs of the documents: reading and replacing an open document's text. */
export interface SearchDocuments {
  documentText(id: number): string | undefined;
  /** Replaces a document's text; a shown editor takes it as one undoable edit. */
  setDocumentValue(id: number, value: string): void;
}

/** Where in a replace a match is: one match, one file's or every listed one. */
export interface ReplaceScope {
  path?: string;
  index?: number;
}

export function searchActions(
  store: SearchSlice,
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

  const setOptions = (change: Partial<SearchOptions>) =>
    set({ searchOptions: { ...get().searchOptions, ...change } });

  return {
    /** Changing the input does not search. */
    setSearchQuery: (query: string) => set({ searchQuery: query }),

    /**
     * Searches the open folder for the query as typed (white space at its ends included). Without
     * options the capped search runs and tells whether it stopped at a limit; with options, or
     * with the replace field open, "Search all" runs. A failure of the capped search keeps the
     * earlier matches and shows its text in the notice bar.
     */
    runSearch: async (): Promise<void> => {
      if (needsSearchAll(get())) {
        await runSearchAll();
        return;
      }
      const { root, searchQuery } = get();
      if (root === null || searchQuery.trim() === "") {
        set({ searchResults: [], searchStoppedEarly: false });
        return;
      }
      set({ searching: true });
      void cancelSearchAll();
      try {
        const hits = await services.backend.invoke("search_project", {
          root,
          query: searchQuery,
        });
        set({
          searchResults: hits,
          notice: null,
          searchAll: null,
          searchError: null,
          searchStoppedEarly: hits.length >= CAPPED_HIT_LIMIT,
        });
        if (hits.length < CAPPED_HIT_LIMIT) {
          // Whether files past the limit went unread.
          const extent = await services.backend
            .invoke("search_project_extent", { root })
            .catch(() => null);
          if (extent !== null && get().searchResults === hits) {
            set({ searchStoppedEarly: extent.more });
          }
        }
      } catch (failure) {
        showError(store, failure);
      } finally {
        set({ searching: false });
      }
    },

    /** Searches the whole tree with the options, streaming the matches in. */
    runSearchAll,

    /** Stops a running "Search all"; what it found stays. */
    cancelSearchAll,

    toggleSearchOption: (option: "matchCase" | "wholeWord" | "regex") =>
      setOptions({ [option]: !get().searchOptions[option] }),
    setSearchInclude: (include: string) => setOptions({ include }),
    setSearchExclude: (exclude: string) => setOptions({ exclude }),
    toggleSearchFilters: () => set({ searchFiltersOpen: !get().searchFiltersOpen }),
    toggleReplace: () => set({ replaceOpen: !get().replaceOpen }),
    setReplaceText: (text: string) => set({ replaceText: text }),

    /**
     * Replaces matches of the last "Search all": one, one file's or all listed. Open documents
     * change through the editor (undoable); other files are written by the back end only when
     * unchanged since the search. Matches that moved or whose file changed are dropped with a
     * note; replaced ones leave the list.
     */
    replace: async (scope: ReplaceScope = {}): Promise<void> => {
      const { searchAll: result, replaceText, tabs } = get();
      if (result === null || result.running) return;
      const notes: SearchNote[] = [];
      let replaced = 0;
      // Per file: the matches replaced or dropped, and a new hash when the back end wrote it.
      const settled = new Map<
        string,
        { gone: Set<SearchAllMatch>; applied: MatchEdit[]; hash?: string }
      >();
      const closed: { group: SearchFileGroup; edits: MatchEdit[] }[] = [];
      let stale = false;

      for (const group of result.files) {
        if (scope.path !== undefined && group.path !== scope.path) continue;
        const chosen =
          scope.index === undefined
            ? group.matches
            : group.matches.slice(scope.index, scope.index + 1);
        const edits: MatchEdit[] = [];
        for (const match of chosen) {
          const replacement = replacementOf(result, replaceText, match);
          if (replacement === null) stale = true;
          else edits.push({ match, replacement });
        }
        if (edits.length === 0) continue;
        const doc = tabs.find((entry) => entry.path === group.path);
        if (doc === undefined) {
          closed.push({ group, edits });
          continue;
        }
        const text = documents.documentText(doc.id);
        if (text === undefined) continue;
        const outcome = replaceInText(text, edits);
        if (outcome.applied.length > 0) documents.setDocumentValue(doc.id, outcome.text);
        replaced += outcome.applied.length;
        if (outcome.dropped.length > 0)
          notes.push({ path: group.path, note: { key: "search.movedNote" } });
        settled.set(group.path, {
          gone: new Set(edits.map((edit) => edit.match)),
          applied: outcome.applied,
        });
      }

      if (closed.length > 0) {
        try {
          const outcomes = await services.backend.invoke("replace_in_files", {
            edits: JSON.stringify(
              closed.map(({ group, edits }) => ({
                path: group.path,
                hash: group.hash,
                edits: edits.map(({ match, replacement }) => ({
                  offset: match.offset,
                  bytes: match.bytes,
                  replacement,
                })),
              })),
            ),
          });
          outcomes.forEach((outcome, i) => {
            const { group, edits } = closed[i];
            if (outcome.note !== null)
              notes.push({ path: group.path, note: { text: outcome.note } });
            replaced += outcome.replaced;
            settled.set(group.path, {
              gone: new Set(edits.map((edit) => edit.match)),
              applied: outcome.note === null ? edits : [],
              hash: outcome.hash ?? undefined,
            });
          });
        } catch (failure) {
          showError(store, failure);
        }
      }

      const now = get().searchAll;
      if (now !== result) return; // another search began meanwhile
      const files = result.files.flatMap((group) => {
        const done = settled.get(group.path);
        if (done === undefined) return [group];
        const rest = group.matches.filter((match) => !done.gone.has(match));
        const count = group.count - done.gone.size;
        if (count <= 0) return [];
        return [
          {
            ...group,
            hash: done.hash ?? group.hash,
            count,
            matches: shiftRemaining(rest, done.applied),
          },
        ];
      });
      if (stale) notes.push({ path: "", note: { key: "search.staleReplace" } });
      set({ searchAll: { ...result, files }, replaceNotes: notes, replacedCount: replaced });
    },
  };
}
