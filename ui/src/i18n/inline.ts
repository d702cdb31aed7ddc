import type { Locale } from "../state/preferences";
import type { LocalizedText } from "./platform";

// Workbench texts chosen in place from three given texts rather than looked up in the dictionary.
export const inlineTexts = {
  outlineLabel: { ru: "Структура кода", uk: "Структура коду", en: "Code outline" },
  outlineHeading: { ru: "СТРУКТУРА КОДА", uk: "СТРУКТУРА КОДУ", en: "CODE OUTLINE" },
  outlineEmpty: {
    ru: "В файле пока нет определений",
    uk: "У файлі поки немає визначень",
    en: "No symbols found in this file",
  },
  editorSettings: {
    ru: "Настройки редактора",
    uk: "Налаштування редактора",
    en: "Editor settings",
  },
  settingsButton: { ru: "Настройки", uk: "Налаштування", en: "Settings" },
} satisfies Record<string, LocalizedText>;

export function pick(locale: Locale, texts: LocalizedText): string {
  return texts[locale];
}
