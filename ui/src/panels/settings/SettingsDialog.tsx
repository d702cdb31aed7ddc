/** The settings dialog with themes and effects. Drawn by the frame; empty until the area is built. */
export function SettingsDialog() {
  return null;
}
