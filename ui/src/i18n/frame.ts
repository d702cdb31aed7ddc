import type { Locale } from "./locale";

// Frame texts given in three languages in place rather than in the workbench dictionary: the
// outline view, the palette's settings command, the top bar's settings button, the explorer's
// short "open folder" label for a narrow sidebar and the editor toolbar's overflow button.
const ru = {
  outlineLabel: "Структура кода",
  outlineHeading: "СТРУКТУРА КОДА",
  outlineEmpty: "В файле пока нет определений",
  editorSettings: "Настройки редактора",
  settingsButton: "Настройки",
  openFolderShort: "Открыть",
  moreTools: "Ещё",
};

export const frameTexts: Record<Locale, typeof ru> = {
  ru,
  uk: {
    outlineLabel: "Структура коду",
    outlineHeading: "СТРУКТУРА КОДУ",
    outlineEmpty: "У файлі поки немає визначень",
    editorSettings: "Налаштування редактора",
    settingsButton: "Налаштування",
    openFolderShort: "Відкрити",
    moreTools: "Ще",
  },
  en: {
    outlineLabel: "Code outline",
    outlineHeading: "CODE OUTLINE",
    outlineEmpty: "No symbols found in this file",
    editorSettings: "Editor settings",
    settingsButton: "Settings",
    openFolderShort: "Open",
    moreTools: "More",
  },
};
