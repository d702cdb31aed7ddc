import { activeEditor } from "../services/activeEditor";
import type { KeyValueStore } from "../services/storage";
import { debounce, type Timers } from "../services/timers";
import { documentsFromDrafts, draftsText, readDrafts } from "./documents";
import {
  DRAFTS_KEY,
  DRAFTS_SAVED_AT_KEY,
  STORED_FIELD_NAMES,
  encodeStoredField,
  type StoredFields,
} from "./storage";
import { syncLiveText } from "./tabs";
import type { WorkbenchStore } from "./workbench";

export const DRAFTS_DELAY_MS = 900;
/** The copy of the drafts through the back end follows the last change sooner. */
export const DRAFTS_COPY_DELAY_MS = 300;

/**
 * The back end's copy of the drafts, flushed to disk: `write` replaces it, `read` gives it (null:
 * none). Its text is {"savedAt": ms, "drafts": [...]}.
 */
export interface DraftsCopy {
  write(text: string): void;
  read(): Promise<string | null>;
}

export interface Persistence {
  /** Writes the drafts now (the page is going away). */
  writeDrafts(): void;
  stop(): void;
}

/**
 * Writes every stored field now (so an invalid stored value is replaced by its default), then
 * each field on its own whenever it changes; the drafts 900 ms after the last change of the tabs
 * or of the text in the editor, taking the editor's text then.
 */
export function startPersistence(
  store: WorkbenchStore,
  kv: KeyValueStore,
  timers: Timers,
  copy: DraftsCopy | null = null,
  now: () => number = Date.now,
): Persistence {
  const write = <K extends keyof StoredFields>(name: K, value: StoredFields[K]) => {
    const [key, text] = encodeStoredField(name, value);
    kv.set(key, text);
  };
  const initial = store.getState();
  for (const name of STORED_FIELD_NAMES) write(name, initial[name]);

  let syncing = false;
  const currentDrafts = () => {
    // Taking the editor's text into the state is not a change to wait for again.
    syncing = true;
    syncLiveText(store);
    syncing = false;
    return draftsText(store.getState().tabs);
  };
  const copyDraftsNow = (text = currentDrafts(), at = now()) =>
    copy?.write(`{"savedAt":${at},"drafts":${text}}`);
  const writeDraftsNow = () => {
    const text = currentDrafts();
    const at = now();
    kv.set(DRAFTS_KEY, text);
    kv.set(DRAFTS_SAVED_AT_KEY, String(at));
    copyDraftsNow(text, at);
  };
  const localDrafts = debounce(timers, DRAFTS_DELAY_MS, writeDraftsNow);
  const copiedDrafts = debounce(timers, DRAFTS_COPY_DELAY_MS, () => copyDraftsNow());
  const writeDrafts = () => {
    localDrafts();
    if (copy !== null) copiedDrafts();
  };
  const stopEdits = activeEditor.onEdit(writeDrafts);
  const unsubscribe = store.subscribe((next, previous) => {
    for (const name of STORED_FIELD_NAMES) {
      if (next[name] !== previous[name]) write(name, next[name]);
    }
    if (next.tabs !== previous.tabs && !syncing) writeDrafts();
  });
  return {
    writeDrafts: writeDraftsNow,
    stop: () => {
      stopEdits();
      unsubscribe();
    },
  };
}

/**
 * At start: when the back end's copy of the drafts is newer than those in the web view's storage
 * (the program was killed before the storage reached the disk), the documents take the copy's
 * drafts, unless the person has changed a document already. Resolves to whether they did.
 */
export async function restoreNewerDrafts(
  store: WorkbenchStore,
  kv: KeyValueStore,
  copy: DraftsCopy,
): Promise<boolean> {
  const draftsAtStart = draftsText(store.getState().tabs);
  let saved: { savedAt?: unknown; drafts?: unknown };
  try {
    const text = await copy.read();
    if (text === null) return false;
    saved = JSON.parse(text) as typeof saved;
  } catch {
    return false;
  }
  const localAt = Number(kv.get(DRAFTS_SAVED_AT_KEY) ?? "0") || 0;
  if (typeof saved.savedAt !== "number" || saved.savedAt <= localAt) return false;
  const drafts = readDrafts(JSON.stringify(saved.drafts ?? null));
  // The person changed a document meanwhile: what they did wins.
  if (drafts === null || draftsText(store.getState().tabs) !== draftsAtStart) return false;
  const text = JSON.stringify(drafts);
  if (text === JSON.stringify(readDrafts(kv.get(DRAFTS_KEY)))) return false;
  const tabs = documentsFromDrafts(drafts, 1);
  store.setState({ tabs, activeTabId: 1, nextDocumentId: tabs.length + 1, pendingReveal: null });
  kv.set(DRAFTS_KEY, draftsText(tabs));
  kv.set(DRAFTS_SAVED_AT_KEY, String(saved.savedAt));
  return true;
}
