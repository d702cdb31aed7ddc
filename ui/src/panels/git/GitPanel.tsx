/** The Git view. Drawn by the frame; empty until the area is built. */
export function GitPanel() {
  return null;
}
