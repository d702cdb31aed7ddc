/** Snippets, bookmarks, notes and the project dashboard. Drawn by the frame; empty until the area is built. */
export function SnippetsPanel() {
  return null;
}
