import "./overlays.css";
import type { monaco } from "./monaco";

// Hovers, suggestion lists and parameter hints are drawn over the page, not clipped by the
// editor: in a narrow window the widest of them would spread over the sidebar. Their width is
// held to the editor's own (overlays.css reads it from --editor-width), so that placing one where
// it fits inside the window also keeps it inside the editor.

export function keepOverlaysInside(
  editor: monaco.editor.IStandaloneCodeEditor,
  element: HTMLElement,
): { dispose(): void } {
  const apply = (width: number) => element.style.setProperty("--editor-width", `${width}px`);
  apply(editor.getLayoutInfo().width);
  return editor.onDidLayoutChange((layout) => apply(layout.width));
}
