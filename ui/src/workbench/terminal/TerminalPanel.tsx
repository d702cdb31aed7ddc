/** The terminal panel. Drawn by the frame; empty until the area is built. */
export function TerminalPanel() {
  return null;
}
