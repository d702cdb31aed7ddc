import type { editor } from "monaco-editor/editor/editor.api";
import type { Preferences } from "../state/preferences";

/** Editor options that follow the preferences; applied at creation and to the live instance. */
export function preferenceOptions(p: Preferences): editor.IEditorOptions & { tabSize: number } {
  return {
    fontFamily: `${p.editorFont}, Consolas, monospace`,
    fontSize: p.fontSize,
    lineHeight: Math.round(p.fontSize * 1.65),
    minimap: { enabled: p.minimap },
    wordWrap: p.wordWrap ? "on" : "off",
    cursorSmoothCaretAnimation: p.smoothCaret ? "on" : "off",
    renderWhitespace: p.renderWhitespace ? "all" : "none",
    tabSize: p.tabSize,
    lineNumbers: p.showLineNumbers ? "on" : "off",
  };
}

export const FIXED_OPTIONS: editor.IEditorOptions = {
  automaticLayout: true,
  fontLigatures: true,
  padding: { top: 22 },
  scrollBeyondLastLine: false,
  smoothScrolling: true,
  mouseWheelZoom: false,
};
