import type { Locale } from "./locale";

export type Platform = "windows" | "linux";

/** A text given in the three interface languages. */
export type LocalizedText = Record<Locale, string>;

/** Texts that name the operating system or its tools. */
export interface PlatformTexts {
  terminalBanner: string;
  terminalPlaceholder: string;
  homeFolderLabel: string;
  homePromptWord: string;
  terminalCardHeading: string;
  buildCommand: string;
  checkExplanation: LocalizedText;
  devHint: LocalizedText;
  fallback: LocalizedText;
  standaloneTitle: string;
  standaloneText: string;
}

const windowsTexts: PlatformTexts = {
  terminalBanner: "Veltrane Studio 1.0 — Windows CMD (разовые команды)",
  terminalPlaceholder: "Введите команду Windows CMD (например, node --version)",
  homeFolderLabel: "Домашняя папка Windows",
  homePromptWord: "USERPROFILE",
  terminalCardHeading: "Windows CMD",
  buildCommand: "npm.cmd run build",
  checkExplanation: {
    ru: "Запускает npm.cmd run build в открытой папке. Не собирает установщик EXE.",
    uk: "Запускає npm.cmd run build у відкритій теці. Не збирає EXE-інсталятор.",
    en: "Runs npm.cmd run build in the opened folder. Does not package an EXE.",
  },
  devHint: {
    ru: "Чтобы использовать инструменты проекта, открой папку D:\\Veltrane-Studio.",
    uk: "Щоб скористатися інструментами, відкрий теку D:\\Veltrane-Studio.",
    en: "Open D:\\Veltrane-Studio to enable project tools.",
  },
  fallback: {
    ru: "Веб-просмотр: сохранение на диск доступно в Windows-приложении.",
    uk: "Перегляд у браузері: збереження на диск доступне в Windows-програмі.",
    en: "Browser preview: disk saving is available in the Windows app.",
  },
  standaloneTitle: "Одиночный EXE — без внешних папок",
  standaloneText:
    "Обычный EXE запускается без добавочных плагинов и шаблонов с диска. Встроенные инструменты доступны ниже.",
};

const linuxTexts: PlatformTexts = {
  terminalBanner: "Veltrane Studio 1.0 — sh (разовые команды)",
  terminalPlaceholder: "Введите команду sh (например, node --version)",
  homeFolderLabel: "Домашняя папка",
  homePromptWord: "HOME",
  terminalCardHeading: "sh",
  buildCommand: "npm run build",
  checkExplanation: {
    ru: "Запускает npm run build в открытой папке. Не собирает установочный пакет.",
    uk: "Запускає npm run build у відкритій теці. Не збирає інсталяційний пакет.",
    en: "Runs npm run build in the opened folder. Does not build an installer package.",
  },
  devHint: {
    ru: "Чтобы использовать инструменты проекта, открой папку ~/Veltrane-Studio.",
    uk: "Щоб скористатися інструментами, відкрий теку ~/Veltrane-Studio.",
    en: "Open ~/Veltrane-Studio to enable project tools.",
  },
  fallback: {
    ru: "Веб-просмотр: сохранение на диск доступно в настольном приложении.",
    uk: "Перегляд у браузері: збереження на диск доступне в настільній програмі.",
    en: "Browser preview: disk saving is available in the desktop app.",
  },
  standaloneTitle: "Отдельная сборка — без внешних папок",
  standaloneText:
    "Отдельная сборка запускается без добавочных плагинов и шаблонов с диска. Встроенные инструменты доступны ниже.",
};

export const platformTextTable: Record<Platform, PlatformTexts> = {
  windows: windowsTexts,
  linux: linuxTexts,
};

/** The page is built for the Linux window. */
export const PLATFORM: Platform = "linux";

// Chosen directly rather than through the table, so that the other platform's texts are left out
// of the bundle.
export const platformTexts: PlatformTexts = linuxTexts;
