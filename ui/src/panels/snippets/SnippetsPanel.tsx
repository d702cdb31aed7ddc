/** The bookmarks, snippets and dashboard views of the sidebar. Drawn by the frame; empty until built. */
export function SnippetsPanel(_props: { view: "bookmarks" | "snippets" | "dashboard" }) {
  return null;
}
