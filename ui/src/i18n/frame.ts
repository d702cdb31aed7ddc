import type { Locale } from "./locale";

// Frame texts given in three languages in place rather than in the workbench dictionary: the
// outline view, the palette's settings command, the top bar's settings button, the explorer's
// short "open folder" label for a narrow sidebar, the editor toolbar's overflow button and the bar
// of a document whose file changed on disk.
const ru = {
  outlineLabel: "Структура кода",
  outlineHeading: "СТРУКТУРА КОДА",
  outlineEmpty: "В файле пока нет определений",
  editorSettings: "Настройки редактора",
  settingsButton: "Настройки",
  openFolderShort: "Открыть",
  moreTools: "Ещё",
  diskChanged: "Файл изменён на диске другой программой.",
  diskDeleted: "Файл удалён с диска.",
  diskCompare: "Сравнить",
  diskKeepMine: "Оставить моё",
  diskLoad: "Загрузить с диска",
  diskOnDisk: "На диске",
  diskMine: "В редакторе",
  recovered: "Открыт старый текст файла, сохранение которого не завершилось.",
  watchLimit:
    "В папке слишком много папок, чтобы следить за ними: дерево обновляется, когда окно снова активно.",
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
    diskChanged: "Файл змінено на диску іншою програмою.",
    diskDeleted: "Файл видалено з диска.",
    diskCompare: "Порівняти",
    diskKeepMine: "Залишити моє",
    diskLoad: "Завантажити з диска",
    diskOnDisk: "На диску",
    diskMine: "У редакторі",
    recovered: "Відкрито старий текст файлу, збереження якого не завершилося.",
    watchLimit:
      "У теці забагато тек, щоб стежити за ними: дерево оновлюється, коли вікно знову активне.",
  },
  en: {
    outlineLabel: "Code outline",
    outlineHeading: "CODE OUTLINE",
    outlineEmpty: "No symbols found in this file",
    editorSettings: "Editor settings",
    settingsButton: "Settings",
    openFolderShort: "Open",
    moreTools: "More",
    diskChanged: "The file changed on disk.",
    diskDeleted: "The file was deleted from disk.",
    diskCompare: "Compare",
    diskKeepMine: "Keep mine",
    diskLoad: "Load from disk",
    diskOnDisk: "On disk",
    diskMine: "In the editor",
    recovered: "Opened the old text of a file whose save did not finish.",
    watchLimit:
      "This folder has too many folders to watch: the tree is refreshed when the window is active again.",
  },
};
