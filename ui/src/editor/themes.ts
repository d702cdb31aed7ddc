import type { editor } from "monaco-editor/editor/editor.api";
import type { ThemeId } from "../state/preferences";

export const MIDNIGHT_THEME = "veltrane-midnight";
export const DYNAMIC_THEME = "veltrane-dynamic";

const midnight: editor.IStandaloneThemeData = {
  base: "vs-dark",
  inherit: true,
  rules: [
    { token: "comment", foreground: "7283A4" },
    { token: "string", foreground: "E5B978" },
    { token: "keyword", foreground: "B3A2FF" },
    { token: "number", foreground: "85D4C7" },
  ],
  colors: {
    "editor.background": "#0e1729",
    "editor.foreground": "#D9E6F7",
    "editorLineNumber.foreground": "#536581",
    "editorLineNumber.activeForeground": "#9CB5DB",
    "editorCursor.foreground": "#7EB6FF",
    "editor.selectionBackground": "#26467A",
  },
};

const dynamicColors: Record<
  ThemeId,
  { background: string; foreground: string; cursor: string; selection: string }
> = {
  aurora: { background: "#0e1729", foreground: "#d9e6f7", cursor: "#7eb6ff", selection: "#26467a" },
  violet: { background: "#161225", foreground: "#e9ddff", cursor: "#c6a0ff", selection: "#493466" },
  emerald: {
    background: "#0a201d",
    foreground: "#d9f7ee",
    cursor: "#6ee7bf",
    selection: "#1b5048",
  },
  graphite: {
    background: "#171b22",
    foreground: "#e0e4ed",
    cursor: "#b7c6d9",
    selection: "#3b4657",
  },
  sunset: { background: "#26171e", foreground: "#ffe8de", cursor: "#ffac7c", selection: "#683c43" },
  ocean: { background: "#071c2b", foreground: "#d7f2ff", cursor: "#64d8ff", selection: "#1d5269" },
  rose: { background: "#241522", foreground: "#ffe4f4", cursor: "#ff91d4", selection: "#603753" },
  frost: { background: "#edf3fa", foreground: "#24324b", cursor: "#3978d5", selection: "#c6ddfb" },
};

function dynamic(theme: ThemeId): editor.IStandaloneThemeData {
  const light = theme === "frost";
  const colors = dynamicColors[theme];
  return {
    base: light ? "vs" : "vs-dark",
    inherit: true,
    rules: [
      { token: "comment", foreground: light ? "6B7789" : "8595AB" },
      { token: "keyword", foreground: light ? "7B43B8" : "BBA5FF" },
      { token: "string", foreground: light ? "157C59" : "E9B985" },
    ],
    colors: {
      "editor.background": colors.background,
      "editor.foreground": colors.foreground,
      "editorCursor.foreground": colors.cursor,
      "editor.selectionBackground": colors.selection,
    },
  };
}

type ThemeApi = Pick<typeof editor, "defineTheme" | "setTheme">;

/** Defines "veltrane-midnight" and "veltrane-dynamic", then activates the latter. */
export function defineEditorThemes(api: ThemeApi, theme: ThemeId): void {
  api.defineTheme(MIDNIGHT_THEME, midnight);
  applyDynamicTheme(api, theme);
}

/** Defines "veltrane-dynamic" anew for the theme and activates it. */
export function applyDynamicTheme(api: ThemeApi, theme: ThemeId): void {
  api.defineTheme(DYNAMIC_THEME, dynamic(theme));
  api.setTheme(DYNAMIC_THEME);
}
