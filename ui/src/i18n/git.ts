import type { Locale } from "./locale";

// The Git view's texts past the overview: branches, remotes, stashes and history. "{n}" and the
// other names in braces are filled in by the view.
interface GitTexts {
  switchBranch: string;
  branchPlaceholder: string;
  createBranch: string;
  createBranchFrom: string;
  pickStart: string;
  renameBranch: string;
  deleteBranch: string;
  newBranchName: string;
  deleteUnmerged: string;
  remoteBranch: string;
  newFolderFiles: string;
  showFolderFiles: string;
  hideFolderFiles: string;
  detached: string;
  fetch: string;
  pull: string;
  push: string;
  stop: string;
  /** {n}: commits to push. */
  ahead: string;
  /** {n}: commits to pull. */
  behind: string;
  syncTitle: string;
  running: string;
  rejectedPush: string;
  noRemoteAnswer: string;
  overwriteRefusal: string;
  stashAndSwitch: string;
  stay: string;
  question: string;
  answer: string;
  cancel: string;
  stash: string;
  stashMessage: string;
  stashUntracked: string;
  stashes: string;
  noStashes: string;
  apply: string;
  pop: string;
  drop: string;
  history: string;
  fileHistory: string;
  branchHistory: string;
  openAtCommit: string;
  autoFetch: string;
  fetched: string;
  pulled: string;
  pushed: string;
  invalidBranchName: string;
  cmdFetch: string;
  cmdPull: string;
  cmdPush: string;
  cmdStash: string;
  blameLine: string;
  blameFile: string;
  notCommitted: string;
}

export const gitTexts: Record<Locale, GitTexts> = {
  ru: {
    switchBranch: "Git: переключить ветку…",
    branchPlaceholder: "Имя ветки: переключиться или создать",
    createBranch: "Создать ветку «{name}» от HEAD",
    createBranchFrom: "Создать ветку «{name}» от…",
    pickStart: "Выберите ветку, от которой создать «{name}»",
    renameBranch: "Git: переименовать ветку…",
    deleteBranch: "Git: удалить ветку…",
    newBranchName: "Новое имя ветки «{name}»:",
    deleteUnmerged: "Ветка «{name}» не слита. Удалить её всё равно?",
    remoteBranch: "удалённая",
    newFolderFiles: "новых файлов: {count}",
    showFolderFiles: "Показать файлы папки",
    hideFolderFiles: "Скрыть файлы папки",
    detached: "HEAD отсоединён",
    fetch: "Получить",
    pull: "Забрать",
    push: "Отправить",
    stop: "Стоп",
    ahead: "{n} к отправке",
    behind: "{n} к получению",
    syncTitle: "Ветка {branch}: к отправке {ahead}, к получению {behind} ({upstream})",
    running: "Git: {operation}…",
    rejectedPush:
      "На удалённом репозитории есть коммиты, которых нет у вас: отправка отклонена. Сначала заберите их (pull).",
    noRemoteAnswer: "Удалённый репозиторий не отвечает.",
    overwriteRefusal:
      "Git не переключает ветку: ваши изменения были бы перезаписаны. Спрятать их (stash) и переключиться?",
    stashAndSwitch: "Спрятать и переключить",
    stay: "Остаться",
    question: "Git спрашивает",
    answer: "Ответить",
    cancel: "Отмена",
    stash: "Спрятать изменения (stash)",
    stashMessage: "Сообщение (необязательно)",
    stashUntracked: "И новые файлы",
    stashes: "Спрятанные изменения",
    noStashes: "Нет спрятанных изменений",
    apply: "Применить",
    pop: "Применить и убрать",
    drop: "Удалить",
    history: "История",
    fileHistory: "Git: история файла",
    branchHistory: "Git: история ветки",
    openAtCommit: "Открыть файл в этой версии",
    autoFetch: "Проверять удалённый репозиторий каждые несколько минут",
    fetched: "Получено с удалённого репозитория",
    pulled: "Изменения забраны",
    pushed: "Коммиты отправлены",
    invalidBranchName: "Недопустимое имя ветки: «{name}»",
    cmdFetch: "Git: получить (fetch)",
    cmdPull: "Git: забрать (pull)",
    cmdPush: "Git: отправить (push)",
    cmdStash: "Git: спрятать изменения (stash)",
    blameLine: "Git: автор строки в её конце",
    blameFile: "Git: авторы всех строк файла",
    notCommitted: "Вы · ещё не в коммите",
  },
  uk: {
    switchBranch: "Git: перемкнути гілку…",
    branchPlaceholder: "Назва гілки: перемкнутися або створити",
    createBranch: "Створити гілку «{name}» від HEAD",
    createBranchFrom: "Створити гілку «{name}» від…",
    pickStart: "Виберіть гілку, від якої створити «{name}»",
    renameBranch: "Git: перейменувати гілку…",
    deleteBranch: "Git: видалити гілку…",
    newBranchName: "Нова назва гілки «{name}»:",
    deleteUnmerged: "Гілку «{name}» не злито. Усе одно видалити?",
    remoteBranch: "віддалена",
    newFolderFiles: "нових файлів: {count}",
    showFolderFiles: "Показати файли теки",
    hideFolderFiles: "Сховати файли теки",
    detached: "HEAD від'єднано",
    fetch: "Отримати",
    pull: "Забрати",
    push: "Надіслати",
    stop: "Стоп",
    ahead: "{n} до надсилання",
    behind: "{n} до отримання",
    syncTitle: "Гілка {branch}: до надсилання {ahead}, до отримання {behind} ({upstream})",
    running: "Git: {operation}…",
    rejectedPush:
      "У віддаленому репозиторії є коміти, яких у вас немає: надсилання відхилено. Спершу заберіть їх (pull).",
    noRemoteAnswer: "Віддалений репозиторій не відповідає.",
    overwriteRefusal:
      "Git не перемикає гілку: ваші зміни було б перезаписано. Сховати їх (stash) і перемкнутися?",
    stashAndSwitch: "Сховати й перемкнути",
    stay: "Залишитися",
    question: "Git питає",
    answer: "Відповісти",
    cancel: "Скасувати",
    stash: "Сховати зміни (stash)",
    stashMessage: "Повідомлення (необов'язково)",
    stashUntracked: "І нові файли",
    stashes: "Сховані зміни",
    noStashes: "Немає схованих змін",
    apply: "Застосувати",
    pop: "Застосувати й прибрати",
    drop: "Видалити",
    history: "Історія",
    fileHistory: "Git: історія файлу",
    branchHistory: "Git: історія гілки",
    openAtCommit: "Відкрити файл у цій версії",
    autoFetch: "Перевіряти віддалений репозиторій кожні кілька хвилин",
    fetched: "Отримано з віддаленого репозиторію",
    pulled: "Зміни забрано",
    pushed: "Коміти надіслано",
    invalidBranchName: "Неприпустима назва гілки: «{name}»",
    cmdFetch: "Git: отримати (fetch)",
    cmdPull: "Git: забрати (pull)",
    cmdPush: "Git: надіслати (push)",
    cmdStash: "Git: сховати зміни (stash)",
    blameLine: "Git: автор рядка в його кінці",
    blameFile: "Git: автори всіх рядків файлу",
    notCommitted: "Ви · ще не в коміті",
  },
  en: {
    switchBranch: "Git: switch branch…",
    branchPlaceholder: "Branch name: switch or create",
    createBranch: "Create branch “{name}” from HEAD",
    createBranchFrom: "Create branch “{name}” from…",
    pickStart: "Pick the branch to create “{name}” from",
    renameBranch: "Git: rename branch…",
    deleteBranch: "Git: delete branch…",
    newBranchName: "New name for branch “{name}”:",
    deleteUnmerged: "Branch “{name}” is not merged. Delete it anyway?",
    remoteBranch: "remote",
    newFolderFiles: "new files: {count}",
    showFolderFiles: "Show the folder's files",
    hideFolderFiles: "Hide the folder's files",
    detached: "detached HEAD",
    fetch: "Fetch",
    pull: "Pull",
    push: "Push",
    stop: "Stop",
    ahead: "{n} to push",
    behind: "{n} to pull",
    syncTitle: "Branch {branch}: {ahead} to push, {behind} to pull ({upstream})",
    running: "Git: {operation}…",
    rejectedPush:
      "The remote has commits you do not have, so the push was rejected. Pull them first.",
    noRemoteAnswer: "The remote does not answer.",
    overwriteRefusal:
      "Git will not switch: your local changes would be overwritten. Stash them and switch?",
    stashAndSwitch: "Stash and switch",
    stay: "Stay",
    question: "Git asks",
    answer: "Answer",
    cancel: "Cancel",
    stash: "Stash changes",
    stashMessage: "Message (optional)",
    stashUntracked: "Include new files",
    stashes: "Stashes",
    noStashes: "No stashes",
    apply: "Apply",
    pop: "Pop",
    drop: "Drop",
    history: "History",
    fileHistory: "Git: file history",
    branchHistory: "Git: branch history",
    openAtCommit: "Open the file as of this commit",
    autoFetch: "Check the remote every few minutes",
    fetched: "Fetched from the remote",
    pulled: "Pulled",
    pushed: "Pushed",
    invalidBranchName: "Not a valid branch name: “{name}”",
    cmdFetch: "Git: fetch",
    cmdPull: "Git: pull",
    cmdPush: "Git: push",
    cmdStash: "Git: stash changes",
    blameLine: "Git: the line's author at its end",
    blameFile: "Git: authors of every line",
    notCommitted: "You · not committed yet",
  },
};
