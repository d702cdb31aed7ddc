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

/** A document at least this long (characters) or with this many lines is edited as a large one. */
export const LARGE_TEXT_LENGTH = 1_000_000;
export const LARGE_TEXT_LINES = 20_000;

/**
 * What the editor leaves out on a large document: the features that walk or decorate the whole
 * text (or ship it to a worker) on every edit. Monaco turns most of these off by itself only past
 * 20 MB or 300,000 lines; ordinary documents keep every one of them. Only options of the one
 * editor instance are here: the global ones (word-based suggestions) would stay set for the
 * editors of the next documents.
 */
const LARGE_TEXT_OPTIONS: editor.IEditorOptions = {
  folding: false,
  occurrencesHighlight: "off",
  selectionHighlight: false,
  bracketPairColorization: { enabled: false },
  guides: { indentation: false, bracketPairs: false, highlightActiveIndentation: false },
  stickyScroll: { enabled: false },
  links: false,
  colorDecorators: false,
  codeLens: false,
  inlayHints: { enabled: "off" },
  // The light bulb asks the language service for fixes at every caret move.
  lightbulb: { enabled: "off" as editor.ShowLightbulbIconMode },
  unicodeHighlight: {
    ambiguousCharacters: false,
    invisibleCharacters: false,
    nonBasicASCII: false,
  },
};

/** The minimap of a large document draws blocks and no section headers. */
const LARGE_TEXT_MINIMAP: editor.IEditorMinimapOptions = {
  renderCharacters: false,
  showRegionSectionHeaders: false,
  showMarkSectionHeaders: false,
};

export function isLargeText(length: number, lines: number): boolean {
  return length >= LARGE_TEXT_LENGTH || lines >= LARGE_TEXT_LINES;
}

/**
 * `options` for a document of `length` characters in `lines` lines: unchanged for an ordinary
 * document, with the whole-text features left out for a large one (the minimap's own setting
 * kept).
 */
export function sizedOptions<T extends editor.IEditorOptions>(
  options: T,
  length: number,
  lines: number,
): T {
  if (!isLargeText(length, lines)) return options;
  return {
    ...options,
    ...LARGE_TEXT_OPTIONS,
    minimap: { ...options.minimap, ...LARGE_TEXT_MINIMAP },
  };
}
