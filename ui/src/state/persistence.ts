import { activeEditor } from "../services/activeEditor";
import type { KeyValueStore } from "../services/storage";
import { debounce, type Timers } from "../services/timers";
import { draftsText } from "./documents";
import { DRAFTS_KEY, STORED_FIELD_NAMES, encodeStoredField, type StoredFields } from "./storage";
import { syncLiveText } from "./tabs";
import type { WorkbenchStore } from "./workbench";

export const DRAFTS_DELAY_MS = 900;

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
): Persistence {
  const write = <K extends keyof StoredFields>(name: K, value: StoredFields[K]) => {
    const [key, text] = encodeStoredField(name, value);
    kv.set(key, text);
  };
  const initial = store.getState();
  for (const name of STORED_FIELD_NAMES) write(name, initial[name]);

  let syncing = false;
  const writeDraftsNow = () => {
    // Taking the editor's text into the state is not a change to wait for again.
    syncing = true;
    syncLiveText(store);
    syncing = false;
    kv.set(DRAFTS_KEY, draftsText(store.getState().tabs));
  };
  const writeDrafts = debounce(timers, DRAFTS_DELAY_MS, writeDraftsNow);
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
