/** The plugin catalogue and its text tools. Drawn by the frame; empty until the area is built. */
export function PluginsPanel() {
  return null;
}
