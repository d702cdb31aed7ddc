export const THEME_IDS = [
  "aurora",
  "violet",
  "emerald",
  "graphite",
  "sunset",
  "ocean",
  "rose",
  "frost",
] as const;
export type ThemeId = (typeof THEME_IDS)[number];

export const LOCALES = ["ru", "uk", "en"] as const;
export type Locale = (typeof LOCALES)[number];

export interface Preferences {
  theme: ThemeId;
  compactMode: boolean;
  fontSize: number;
  tabSize: 2 | 4;
  minimap: boolean;
  wordWrap: boolean;
  showLineNumbers: boolean;
  locale: Locale;
  editorFont: string;
  smoothCaret: boolean;
  renderWhitespace: boolean;
}

export const PREFERENCE_FIELDS = [
  "theme",
  "compactMode",
  "fontSize",
  "tabSize",
  "minimap",
  "wordWrap",
  "showLineNumbers",
  "locale",
  "editorFont",
  "smoothCaret",
  "renderWhitespace",
] as const satisfies readonly (keyof Preferences)[];

/** The defaults a reset applies; the interface language is never reset. */
export const PREFERENCE_DEFAULTS: Omit<Preferences, "locale"> = {
  theme: "aurora",
  compactMode: false,
  fontSize: 14,
  tabSize: 2,
  minimap: true,
  wordWrap: false,
  showLineNumbers: true,
  editorFont: "Cascadia Code",
  smoothCaret: true,
  renderWhitespace: false,
};

export const DEFAULT_LOCALE: Locale = "ru";

export const FONT_SIZE_MIN = 11;
export const FONT_SIZE_MAX = 32;

export function clampFontSize(size: number): number {
  return Math.min(FONT_SIZE_MAX, Math.max(FONT_SIZE_MIN, size));
}

/** A font size step made by the workbench itself (keys, palette, buttons, Ctrl + wheel). */
export function stepFontSize(size: number, direction: 1 | -1): number {
  return clampFontSize(size + direction);
}

export function isThemeId(value: unknown): value is ThemeId {
  return typeof value === "string" && (THEME_IDS as readonly string[]).includes(value);
}

export function isLocale(value: unknown): value is Locale {
  return typeof value === "string" && (LOCALES as readonly string[]).includes(value);
}

export function pickPreferences(source: Preferences): Preferences {
  return {
    theme: source.theme,
    compactMode: source.compactMode,
    fontSize: source.fontSize,
    tabSize: source.tabSize,
    minimap: source.minimap,
    wordWrap: source.wordWrap,
    showLineNumbers: source.showLineNumbers,
    locale: source.locale,
    editorFont: source.editorFont,
    smoothCaret: source.smoothCaret,
    renderWhitespace: source.renderWhitespace,
  };
}
