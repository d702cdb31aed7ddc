import type { Timers } from "../services/timers";

export interface UnusedRelease {
  /** Something started using the resource (cancels a release waiting to happen). */
  use(key: string): void;
  /** Something stopped using it; once nothing does for the delay, the resource is released. */
  leave(key: string): void;
}

/**
 * Releases a shared resource (a language worker with its parsed libraries) once nothing has used
 * it for `delayMs`. Users are counted by key, so a key left twice or never used changes nothing;
 * a user coming back within the delay keeps the resource, so switching between documents does not
 * start it afresh each time.
 */
export function releaseWhenUnused(
  timers: Timers,
  delayMs: number,
  release: () => void,
): UnusedRelease {
  const users = new Set<string>();
  let pending: number | null = null;
  const cancel = () => {
    if (pending !== null) timers.clearTimeout(pending);
    pending = null;
  };
  return {
    use(key) {
      users.add(key);
      cancel();
    },
    leave(key) {
      if (!users.delete(key) || users.size > 0) return;
      cancel();
      // A user coming back cancels this timer, so nothing uses the resource when it fires.
      pending = timers.setTimeout(() => {
        pending = null;
        release();
      }, delayMs);
    },
  };
}
