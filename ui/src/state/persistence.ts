import type { KeyValueStore } from "../services/storage";
import { debounce, type Timers } from "../services/timers";
import { draftsText } from "./documents";
import { DRAFTS_KEY, STORED_FIELD_NAMES, encodeStoredField, type StoredFields } from "./storage";
import type { WorkbenchStore } from "./workbench";

export const DRAFTS_DELAY_MS = 900;

/**
 * Writes every stored field now (so an invalid stored value is replaced by its default), then
 * each field on its own whenever it changes; the drafts 900 ms after the last change of the tabs.
 * Returns the function that stops writing.
 */
export function startPersistence(
  store: WorkbenchStore,
  kv: KeyValueStore,
  timers: Timers,
): () => void {
  const write = <K extends keyof StoredFields>(name: K, value: StoredFields[K]) => {
    const [key, text] = encodeStoredField(name, value);
    kv.set(key, text);
  };
  const initial = store.getState();
  for (const name of STORED_FIELD_NAMES) write(name, initial[name]);

  const writeDrafts = debounce(timers, DRAFTS_DELAY_MS, () =>
    kv.set(DRAFTS_KEY, draftsText(store.getState().tabs)),
  );
  return store.subscribe((next, previous) => {
    for (const name of STORED_FIELD_NAMES) {
      if (next[name] !== previous[name]) write(name, next[name]);
    }
    if (next.tabs !== previous.tabs) writeDrafts();
  });
}
