import type { Locale } from "./locale";

// Frame texts given in three languages in place rather than in the workbench dictionary: the
// outline view, the palette's settings command and the top bar's settings button.
const ru = {
  outlineLabel: "Структура кода",
  outlineHeading: "СТРУКТУРА КОДА",
  outlineEmpty: "В файле пока нет определений",
  editorSettings: "Настройки редактора",
  settingsButton: "Настройки",
};

export const frameTexts: Record<Locale, typeof ru> = {
  ru,
  uk: {
    outlineLabel: "Структура коду",
    outlineHeading: "СТРУКТУРА КОДУ",
    outlineEmpty: "У файлі поки немає визначень",
    editorSettings: "Налаштування редактора",
    settingsButton: "Налаштування",
  },
  en: {
    outlineLabel: "Code outline",
    outlineHeading: "CODE OUTLINE",
    outlineEmpty: "No symbols found in this file",
    editorSettings: "Editor settings",
    settingsButton: "Settings",
  },
};
