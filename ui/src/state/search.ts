import type { SearchHit } from "../services/records";
import type { ExplorerState } from "./explorer";
import { showError, type FrameState } from "./frame";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The project search.

export interface SearchState {
  searchQuery: string;
  /** Result of the last search. */
  searchResults: SearchHit[];
  /** A search is running. */
  searching: boolean;
}

export function initialSearch(): SearchState {
  return { searchQuery: "", searchResults: [], searching: false };
}

type SearchSlice = Slice<SearchState & Pick<ExplorerState, "root"> & FrameState>;

export function searchActions(store: SearchSlice, services: WorkbenchServices) {
  const get = store.getState;
  const set = store.setState;
  return {
    /** Changing the input does not search. */
    setSearchQuery: (query: string) => set({ searchQuery: query }),

    /**
     * Searches the open folder for the query as typed (white space at its ends included). A
     * failure keeps the earlier matches and shows its text in the notice bar.
     */
    runSearch: async (): Promise<void> => {
      const { root, searchQuery } = get();
      if (root === null || searchQuery.trim() === "") {
        set({ searchResults: [] });
        return;
      }
      set({ searching: true });
      try {
        const hits = await services.backend.invoke("search_project", {
          root,
          query: searchQuery,
        });
        set({ searchResults: hits, notice: null });
      } catch (failure) {
        showError(store, failure);
      } finally {
        set({ searching: false });
      }
    },
  };
}
