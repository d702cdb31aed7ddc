/** The developer tools panel. Drawn by the frame; empty until the area is built. */
export function DevToolsPanel() {
  return null;
}
