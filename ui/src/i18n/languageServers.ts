import type { Locale } from "./locale";

// Texts of the language servers: the status bar's item and its tooltip, the question before a
// rename writes files that are not open, and what a rename could not do. The texts of servers
// that are missing or stopped come from the back end as they are.
const ru = {
  starting: "Языковой сервер запускается",
  running: "Языковой сервер работает",
  restarting: "Языковой сервер перезапускается",
  ended: "Языковой сервер остановлен",
  renameClosedFiles: "Переименование изменит и файлы, которые сейчас не открыты:",
  renameConfirm: "Записать изменения в эти файлы? «Отмена» — не переименовывать.",
  renameUnsupported:
    "Переименование затрагивает операции с файлами, которые редактор не выполняет.",
  renameFailed: "Не удалось записать изменения в файлы:",
  renameDone: "Переименование изменило файлы:",
};

export const languageServersTexts: Record<Locale, typeof ru> = {
  ru,
  uk: {
    starting: "Мовний сервер запускається",
    running: "Мовний сервер працює",
    restarting: "Мовний сервер перезапускається",
    ended: "Мовний сервер зупинено",
    renameClosedFiles: "Перейменування змінить і файли, які зараз не відкриті:",
    renameConfirm: "Записати зміни в ці файли? «Скасувати» — не перейменовувати.",
    renameUnsupported: "Перейменування зачіпає операції з файлами, яких редактор не виконує.",
    renameFailed: "Не вдалося записати зміни у файли:",
    renameDone: "Перейменування змінило файли:",
  },
  en: {
    starting: "Language server starting",
    running: "Language server running",
    restarting: "Language server restarting",
    ended: "Language server stopped",
    renameClosedFiles: "The rename also changes files that are not open:",
    renameConfirm: "Write the changes to these files? Cancel: do not rename.",
    renameUnsupported: "The rename includes file operations the editor does not perform.",
    renameFailed: "Could not write the changes to these files:",
    renameDone: "The rename changed files:",
  },
};
