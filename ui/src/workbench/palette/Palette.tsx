/** The command palette and quick open. Drawn by the frame; empty until the area is built. */
export function Palette() {
  return null;
}
