/** The page's string store (local storage in the window; a map in tests). */
export interface KeyValueStore {
  get(key: string): string | null;
  /** Failures (a full or unavailable store) are ignored. */
  set(key: string, value: string): void;
}

export const localStore: KeyValueStore = {
  get(key) {
    try {
      return window.localStorage.getItem(key);
    } catch {
      return null;
    }
  },
  set(key, value) {
    try {
      window.localStorage.setItem(key, value);
    } catch {
      // A full store keeps its old value.
    }
  },
};

export function memoryStore(initial: Record<string, string> = {}): KeyValueStore & {
  entries: Map<string, string>;
  writes: [string, string][];
} {
  const entries = new Map(Object.entries(initial));
  const writes: [string, string][] = [];
  return {
    entries,
    writes,
    get: (key) => entries.get(key) ?? null,
    set: (key, value) => {
      entries.set(key, value);
      writes.push([key, value]);
    },
  };
}
