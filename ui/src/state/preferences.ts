import type { Locale } from "../i18n/locale";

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

// The 11 fields in their defined order; the compiler checks that none is missing.
const FIELD_SET: Record<keyof Preferences, true> = {
  theme: true,
  compactMode: true,
  fontSize: true,
  tabSize: true,
  minimap: true,
  wordWrap: true,
  showLineNumbers: true,
  locale: true,
  editorFont: true,
  smoothCaret: true,
  renderWhitespace: true,
};
export const PREFERENCE_FIELDS = Object.keys(FIELD_SET) as readonly (keyof Preferences)[];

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

/** The preferences that are options of the code editor. */
export const EDITOR_PREFERENCE_FIELDS = PREFERENCE_FIELDS.filter(
  (field) => field !== "theme" && field !== "compactMode" && field !== "locale",
);

export function pickPreferences(source: Preferences): Preferences {
  const picked: Partial<Record<keyof Preferences, unknown>> = {};
  for (const field of PREFERENCE_FIELDS) picked[field] = source[field];
  return picked as Preferences;
}
