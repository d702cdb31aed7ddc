// Work that must follow a key but need not delay the frame that shows it.

/**
 * Returns a function that keeps the latest value it is given and calls `run` with it once, just
 * after the next frame is drawn: a burst of calls within one frame costs one call of `run`.
 */
export function latestAfterFrame<T>(run: (value: T) => void): {
  (value: T): void;
  cancel(): void;
} {
  let latest: { value: T } | null = null;
  let frame = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const flush = () => {
    timer = undefined;
    const pending = latest;
    latest = null;
    if (pending !== null) run(pending.value);
  };
  const schedule = (value: T) => {
    const waiting = latest !== null;
    latest = { value };
    if (waiting) return;
    // The animation frame callback runs before the frame is drawn; the task it queues, after.
    frame = requestAnimationFrame(() => {
      frame = 0;
      timer = setTimeout(flush, 0);
    });
  };
  schedule.cancel = () => {
    latest = null;
    if (frame !== 0) cancelAnimationFrame(frame);
    if (timer !== undefined) clearTimeout(timer);
    frame = 0;
    timer = undefined;
  };
  return schedule;
}

/**
 * Calls `run` once, just after the next frame is drawn: for work a newly shown view starts that
 * need not hold back its first frame. Returns what cancels the call.
 */
export function afterNextFrame(run: () => void): () => void {
  const later = latestAfterFrame<null>(() => run());
  later(null);
  return later.cancel;
}
