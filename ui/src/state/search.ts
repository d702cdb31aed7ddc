import type { SearchHit } from "../services/records";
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

export function searchActions(_store: Slice<SearchState>, _services: WorkbenchServices) {
  return {};
}
