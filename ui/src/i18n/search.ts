import type { Locale } from "./locale";

// The search panel's texts past the capped search. "{n}" and the other names in braces are
// filled in by the view.
interface SearchTexts {
  matchCase: string;
  wholeWord: string;
  regex: string;
  /** The button that shows the include and exclude fields. */
  filters: string;
  include: string;
  exclude: string;
  /** The button that shows the replace field. */
  toggleReplace: string;
  replacePlaceholder: string;
  replaceAll: string;
  replaceFile: string;
  replaceOne: string;
  /** The capped search stopped at its match limit. */
  stoppedHits: string;
  /** The capped search stopped at its file limit. */
  stoppedFiles: string;
  /** The capped search stopped at its file limit and found nothing in the files it read. */
  stoppedNoMatches: string;
  searchAll: string;
  stop: string;
  /** While "Search all" runs; {n}: files read. */
  progress: string;
  /** {matches}, {files}: files with matches, {read}: files read. */
  summary: string;
  stopped: string;
  noMatches: string;
  /** {n}: files over the size limit. */
  tooLarge: string;
  /** {n}: files that are not UTF-8 text. */
  notText: string;
  /** {n}: files the expression gave up on. */
  unfinished: string;
  /** {n}: matches listed. */
  listedOnly: string;
  /** {n}: matches of a file not listed. */
  moreInFile: string;
  /** {n}: files with matches not drawn yet. */
  moreFiles: string;
  /** {n}: matches replaced. */
  replaced: string;
  movedNote: string;
  staleReplace: string;
}

export const searchTexts: Record<Locale, SearchTexts> = {
  ru: {
    matchCase: "Учитывать регистр",
    wholeWord: "Слово целиком",
    regex: "Регулярное выражение",
    filters: "Какие файлы искать",
    include: "Включить: *.ts, src",
    exclude: "Исключить: *.min.js",
    toggleReplace: "Замена",
    replacePlaceholder: "Заменить на...",
    replaceAll: "Заменить все",
    replaceFile: "Заменить в файле",
    replaceOne: "Заменить",
    stoppedHits: "Первые 120 совпадений в первых 1 000 файлах",
    stoppedFiles: "Совпадения только в первых 1 000 файлах",
    stoppedNoMatches: "В первых 1 000 файлах совпадений нет",
    searchAll: "Искать везде",
    stop: "Остановить",
    progress: "Поиск… прочитано файлов: {n}",
    summary: "Совпадений: {matches} · в файлах: {files} · прочитано файлов: {read}",
    stopped: "Поиск остановлен",
    noMatches: "Ничего не найдено",
    tooLarge: "Файлы больше 5 МБ не прочитаны: {n}",
    notText: "Пропущены файлы не в UTF-8: {n}",
    unfinished: "Выражение слишком сложное для файлов: {n}",
    listedOnly: "Показаны первые {n} совпадений, остальные только посчитаны",
    moreInFile: "ещё {n} не показано",
    moreFiles: "Показать ещё файлы (осталось {n})",
    replaced: "Заменено: {n}",
    movedNote: "совпадение уже не на месте — не заменено",
    staleReplace: "Замена изменилась: найдите снова, чтобы увидеть результат",
  },
  uk: {
    matchCase: "Враховувати регістр",
    wholeWord: "Слово цілком",
    regex: "Регулярний вираз",
    filters: "Які файли шукати",
    include: "Включити: *.ts, src",
    exclude: "Виключити: *.min.js",
    toggleReplace: "Заміна",
    replacePlaceholder: "Замінити на...",
    replaceAll: "Замінити все",
    replaceFile: "Замінити у файлі",
    replaceOne: "Замінити",
    stoppedHits: "Перші 120 збігів у перших 1 000 файлах",
    stoppedFiles: "Збіги лише в перших 1 000 файлах",
    stoppedNoMatches: "У перших 1 000 файлах збігів немає",
    searchAll: "Шукати всюди",
    stop: "Зупинити",
    progress: "Пошук… прочитано файлів: {n}",
    summary: "Збігів: {matches} · у файлах: {files} · прочитано файлів: {read}",
    stopped: "Пошук зупинено",
    noMatches: "Нічого не знайдено",
    tooLarge: "Файли понад 5 МБ не прочитано: {n}",
    notText: "Пропущено файли не в UTF-8: {n}",
    unfinished: "Вираз надто складний для файлів: {n}",
    listedOnly: "Показано перші {n} збігів, решту лише пораховано",
    moreInFile: "ще {n} не показано",
    moreFiles: "Показати ще файли (залишилося {n})",
    replaced: "Замінено: {n}",
    movedNote: "збіг уже не на місці — не замінено",
    staleReplace: "Заміна змінилася: знайдіть знову, щоб побачити результат",
  },
  en: {
    matchCase: "Match case",
    wholeWord: "Whole word",
    regex: "Regular expression",
    filters: "Files to search",
    include: "Include: *.ts, src",
    exclude: "Exclude: *.min.js",
    toggleReplace: "Replace",
    replacePlaceholder: "Replace with...",
    replaceAll: "Replace all",
    replaceFile: "Replace in file",
    replaceOne: "Replace",
    stoppedHits: "First 120 matches in the first 1,000 files",
    stoppedFiles: "Matches in the first 1,000 files only",
    stoppedNoMatches: "No matches in the first 1,000 files",
    searchAll: "Search all",
    stop: "Stop",
    progress: "Searching… files read: {n}",
    summary: "Matches: {matches} · in files: {files} · files read: {read}",
    stopped: "Search stopped",
    noMatches: "No matches",
    tooLarge: "Files over 5 MB not read: {n}",
    notText: "Files that are not UTF-8 skipped: {n}",
    unfinished: "Expression too complex for files: {n}",
    listedOnly: "The first {n} matches are listed; the rest are counted",
    moreInFile: "{n} more not listed",
    moreFiles: "Show more files ({n} left)",
    replaced: "Replaced: {n}",
    movedNote: "the match is no longer where it was found — not replaced",
    staleReplace: "The replacement changed: search again to preview it",
  },
};
