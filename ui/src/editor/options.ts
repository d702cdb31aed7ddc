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

/**
 * The editor's screen reader support. Off, Monaco stops writing the text around the caret into its
 * focused text field at every render (each write repaints the whole window in WebKitGTK without a
 * GPU); on, a screen reader reads the lines as the caret moves.
 */
export function accessibilityOptions(on: boolean): editor.IEditorOptions {
  return { accessibilitySupport: on ? "on" : "off" };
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

/**
 * The colours-only twins a large document of these languages is edited in, so that their language
 * service (which reparses the whole text in a worker) never sees it.
 */
export const LARGE_TEXT_LANGUAGES: Readonly<Record<string, string>> = {
  javascript: "javascript-large",
  typescript: "typescript-large",
};

/** The language id the editor's model gets for a document in `language`. */
export function editorLanguageOf(language: string, large: boolean): string {
  return (large && LARGE_TEXT_LANGUAGES[language]) || language;
}

/** The number of lines the editor makes of `text` (CR LF, CR and LF each end a line). */
export function lineCountOf(text: string): number {
  let lines = 1;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code === 10) lines++;
    else if (code === 13) {
      lines++;
      if (text.charCodeAt(i + 1) === 10) i++;
    }
  }
  return lines;
}

/** Whether `text` is edited as a large document (lines are counted only below the length limit). */
export function isLargeText(text: string): boolean {
  return text.length >= LARGE_TEXT_LENGTH || lineCountOf(text) >= LARGE_TEXT_LINES;
}

/**
 * `options` for an ordinary document unchanged; for a large one, with the whole-text features
 * left out (the minimap's own setting kept).
 */
export function sizedOptions<T extends editor.IEditorOptions>(options: T, large: boolean): T {
  if (!large) return options;
  return {
    ...options,
    ...LARGE_TEXT_OPTIONS,
    minimap: { ...options.minimap, ...LARGE_TEXT_MINIMAP },
  };
}
