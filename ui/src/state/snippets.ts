import type { Bookmark, Snippet, StoredFields } from "./storage";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// Snippets, bookmarks, the scratch notes and the project dashboard.

export interface SnippetsState {
  bookmarks: Bookmark[];
  snippets: Snippet[];
  /** The scratch notes. */
  scratch: string;
}

export function initialSnippets(stored: StoredFields): SnippetsState {
  return { bookmarks: stored.bookmarks, snippets: stored.snippets, scratch: stored.scratch };
}

export function snippetsActions(_store: Slice<SnippetsState>, _services: WorkbenchServices) {
  return {};
}
