import type { SearchAllMatch } from "../services/records";
import { showError, type FrameState } from "./frame";
import type {
  SearchAllResult,
  SearchAllState,
  SearchDocuments,
  SearchFileGroup,
  SearchNote,
  SearchOptions,
} from "./searchAll";
import { replaceInText, shiftRemaining, type MatchEdit } from "./searchReplace";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import type { TabsState } from "./tabs";

// Replace across files: the matches of the last "Search all" replaced in open documents through
// the editor and in other files by the back end.

/** Where in a replace a match is: one match, one file's or every listed one. */
export interface ReplaceScope {
  path?: string;
  index?: number;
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

type ReplaceSlice = Slice<SearchAllState & FrameState & Pick<TabsState, "tabs">>;

/**
 * Replaces matches of the last "Search all": one, one file's or all listed. Open documents
 * change through the editor (undoable); other files are written by the back end only when
 * unchanged since the search. Matches that moved or whose file changed are dropped with a
 * note; replaced ones leave the list.
 */
export async function replaceMatches(
  store: ReplaceSlice,
  services: WorkbenchServices,
  documents: SearchDocuments,
  scope: ReplaceScope = {},
): Promise<void> {
  const get = store.getState;
  const set = store.setState;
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
      scope.index === undefined ? group.matches : group.matches.slice(scope.index, scope.index + 1);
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
        if (outcome.note !== null) notes.push({ path: group.path, note: { text: outcome.note } });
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
}
