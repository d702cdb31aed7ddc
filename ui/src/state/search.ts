import type { SearchHit } from "../services/records";
import type { TabsState } from "./tabs";
import type { ExplorerState } from "./explorer";
import { showError, type FrameState } from "./frame";
import {
  NO_SEARCH_OPTIONS,
  searchAllRunner,
  type SearchAllState,
  type SearchDocuments,
  type SearchOptions,
} from "./searchAll";
import { replaceMatches, type ReplaceScope } from "./searchReplaceFiles";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The project search: the capped search of the open folder and, beside it, "Search all" over the
// whole tree with its options (searchAll.ts) and replace across files (searchReplaceFiles.ts).

/** The capped search's limits, as the panel names them. */
export const CAPPED_HIT_LIMIT = 120;

export interface SearchState extends SearchAllState {
  /** Result of the last capped search; "Search all" shows its own while `searchAll` is set. */
  searchResults: SearchHit[];
  /** A search is running. */
  searching: boolean;
  /** The include and exclude fields are shown. */
  searchFiltersOpen: boolean;
  /** The capped search stopped at one of its limits: there may be more than it shows. */
  searchStoppedEarly: boolean;
}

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

type SearchSlice = Slice<
  SearchState & Pick<ExplorerState, "root"> & FrameState & Pick<TabsState, "tabs">
>;

export function searchActions(
  store: SearchSlice,
  services: WorkbenchServices,
  documents: SearchDocuments,
) {
  const get = store.getState;
  const set = store.setState;
  const { runSearchAll, cancelSearchAll } = searchAllRunner(store, services, documents);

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
     * Replaces matches of the last "Search all": one, one file's or all listed; see
     * `replaceMatches`.
     */
    replace: (scope: ReplaceScope = {}): Promise<void> =>
      replaceMatches(store, services, documents, scope),
  };
}
