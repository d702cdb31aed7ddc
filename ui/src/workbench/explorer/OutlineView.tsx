/** The sidebar's outline of the active document. Drawn by the frame; empty until built. */
export function OutlineView() {
  return null;
}
