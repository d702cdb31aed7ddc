/** The status bar and the problems panel. Drawn by the frame; empty until the area is built. */
export function StatusBar() {
  return null;
}
