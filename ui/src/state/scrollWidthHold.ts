/**
 * The width the editor's text area is held at while a line is wider than the view.
 *
 * The text area is as wide as the widest line. Typing at the end of the widest line widens it
 * with every key, and in WebKitGTK a change of that width repaints the whole text area (18–20 ms a
 * key at 1800×1000, against 3–5 ms when the width stays). So once the text is wider than the view,
 * its width is held a step ahead of the widest line, and it changes only when a line outgrows the
 * step. Text that fits the view is never held wider (no sideways scroll bar appears for it).
 */

/** The smallest step, in pixels, so that narrow views do not change the width every few keys. */
export const MIN_HOLD_STEP = 240;

/** How far ahead of the widest line the width is held: half the view, at least `MIN_HOLD_STEP`. */
export function holdStep(viewWidth: number): number {
  return Math.max(MIN_HOLD_STEP, Math.round(viewWidth / 2));
}

/**
 * The width to hold, from the text area's width as the editor reports it (its widest line, or the
 * held width if that is more), the width of the view and the width held now (0: none). Returns
 * the held width unchanged while the text stays inside it.
 */
export function nextHeldWidth(textWidth: number, viewWidth: number, held: number): number {
  if (textWidth <= held) return held;
  if (textWidth <= viewWidth) return held;
  return textWidth + holdStep(viewWidth);
}
