import type { Locale } from "./locale";

// The settings dialog's localised labels: its title, search box, page list, close button and
// the interface language row. Everything else in the dialog is shown the same in every language.
const ru = {
  title: "Настройки",
  searchPlaceholder: "Поиск настроек",
  caption: "ПАРАМЕТРЫ",
  close: "Закрыть",
  languageLabel: "Язык приложения",
  languageHelp: "Изменяет язык меню и разделов настроек.",
  page_appearance: "Оформление",
  page_effects: "Анимации и эффекты",
  page_editor: "Текстовый редактор",
  page_workspace: "Рабочая область",
  page_terminal: "Терминал",
  page_plugins: "Расширения",
  page_ai: "VeltraneAI",
  page_account: "Учётная запись",
  page_about: "О программе",
};

export const settingsTexts: Record<Locale, typeof ru> = {
  ru,
  uk: {
    title: "Налаштування",
    searchPlaceholder: "Пошук налаштувань",
    caption: "ПАРАМЕТРИ",
    close: "Закрити",
    languageLabel: "Мова застосунку",
    languageHelp: "Змінює мову меню та розділів налаштувань.",
    page_appearance: "Оформлення",
    page_effects: "Анімації та ефекти",
    page_editor: "Текстовий редактор",
    page_workspace: "Робоча область",
    page_terminal: "Термінал",
    page_plugins: "Розширення",
    page_ai: "VeltraneAI",
    page_account: "Обліковий запис",
    page_about: "Про програму",
  },
  en: {
    title: "Settings",
    searchPlaceholder: "Search settings",
    caption: "PREFERENCES",
    close: "Close",
    languageLabel: "Application language",
    languageHelp: "Changes the language of menus and settings sections.",
    page_appearance: "Appearance",
    page_effects: "Motion & Effects",
    page_editor: "Text Editor",
    page_workspace: "Workspace",
    page_terminal: "Terminal",
    page_plugins: "Extensions",
    page_ai: "VeltraneAI",
    page_account: "Account",
    page_about: "About",
  },
};
