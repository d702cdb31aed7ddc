// Which items of a toolbar stay on the bar when the bar is too narrow for all of them; the rest go
// into its overflow menu ("…"). The view measures, this decides.

export interface ToolbarMeasure {
  /** The width of each item, in the bar's order. */
  widths: readonly number[];
  /** The space between two neighbouring items. */
  gap: number;
  /** The inner width of the bar (its width less its padding). */
  available: number;
  /** The width of the overflow button, which takes one more gap before it. */
  overflowWidth: number;
}

// Sub-pixel widths may add up a hair above the bar's width without any item being cut.
const SLACK = 0.5;

/** The width of a row of items with gaps between them. */
function rowWidth(widths: readonly number[], gap: number): number {
  if (widths.length === 0) return 0;
  return widths.reduce((sum, width) => sum + width, 0) + gap * (widths.length - 1);
}

/**
 * How many items, from the first, stay on the bar: all of them when they fit side by side;
 * otherwise as many leading items as fit beside the overflow button, and the trailing ones go
 * into the menu. Items keep their order; an item never jumps ahead of one moved to the menu.
 */
export function fittingItems({ widths, gap, available, overflowWidth }: ToolbarMeasure): number {
  if (rowWidth(widths, gap) <= available + SLACK) return widths.length;
  let used = overflowWidth;
  let count = 0;
  for (const width of widths) {
    const next = used + gap + width;
    if (next > available + SLACK) break;
    used = next;
    count += 1;
  }
  return count;
}
