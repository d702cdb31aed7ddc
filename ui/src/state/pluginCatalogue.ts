import { ALL_CATEGORIES } from "./plugins";

// The built-in text tools in catalogue order: id, card title, category and summary. The title,
// summary and category are also what the text filter of the plugins view searches.

export interface CatalogueEntry {
  id: string;
  title: string;
  category: string;
  summary: string;
}

export const PLUGIN_CATALOGUE: readonly CatalogueEntry[] = [
  { id: "format", title: "Code Formatter", category: "Редактор", summary: "Форматирование Monaco" },
  { id: "trim", title: "Trim Lines", category: "Текст", summary: "Убрать пробелы в конце строк" },
  { id: "header", title: "File Header", category: "Редактор", summary: "Добавить заголовок файла" },
  { id: "copyPath", title: "Copy File Path", category: "Файлы", summary: "Копировать путь" },
  { id: "sortLines", title: "Sort Lines", category: "Текст", summary: "Сортировка строк" },
  {
    id: "duplicateLine",
    title: "Duplicate Line",
    category: "Редактор",
    summary: "Дублировать строку",
  },
  { id: "upperCase", title: "UPPERCASE", category: "Текст", summary: "Верхний регистр" },
  { id: "lowerCase", title: "lowercase", category: "Текст", summary: "Нижний регистр" },
  { id: "jsonPretty", title: "JSON Formatter", category: "JSON", summary: "Форматировать JSON" },
  { id: "wordCount", title: "Document Stats", category: "Анализ", summary: "Статистика файла" },
  { id: "timestamp", title: "Insert Timestamp", category: "Текст", summary: "Добавить дату" },
  {
    id: "removeBlank",
    title: "Remove Empty Lines",
    category: "Текст",
    summary: "Удалить пустые строки",
  },
  {
    id: "reverseLines",
    title: "Reverse Lines",
    category: "Текст",
    summary: "Обратный порядок строк",
  },
  {
    id: "uniqueLines",
    title: "Unique Lines",
    category: "Текст",
    summary: "Удалить повторяющиеся строки",
  },
  { id: "sortDescending", title: "Sort Z-A", category: "Текст", summary: "Сортировка по убыванию" },
  { id: "numberLines", title: "Number Lines", category: "Текст", summary: "Пронумеровать строки" },
  { id: "unindent", title: "Unindent All", category: "Текст", summary: "Убрать общий отступ" },
  {
    id: "tabsToSpaces",
    title: "Tabs to Spaces",
    category: "Текст",
    summary: "Заменить табы пробелами",
  },
  {
    id: "spacesToTabs",
    title: "Spaces to Tabs",
    category: "Текст",
    summary: "Пробелы в начале на табы",
  },
  {
    id: "normalizeEol",
    title: "Normalize EOL",
    category: "Файлы",
    summary: "Перевести окончания строк в LF",
  },
  {
    id: "ensureNewline",
    title: "Final Newline",
    category: "Файлы",
    summary: "Добавить перевод строки в конце",
  },
  { id: "titleCase", title: "Title Case", category: "Текст", summary: "Заглавные буквы слов" },
  {
    id: "sentenceCase",
    title: "Sentence Case",
    category: "Текст",
    summary: "Начало предложений с заглавной",
  },
  { id: "slugify", title: "Slug Generator", category: "Веб", summary: "Текст в URL-friendly slug" },
  { id: "urlEncode", title: "URL Encode", category: "Веб", summary: "Кодировать URL-компонент" },
  { id: "urlDecode", title: "URL Decode", category: "Веб", summary: "Декодировать URL-компонент" },
  {
    id: "base64Encode",
    title: "Base64 Encode",
    category: "Веб",
    summary: "Кодировать UTF-8 в Base64",
  },
  {
    id: "base64Decode",
    title: "Base64 Decode",
    category: "Веб",
    summary: "Декодировать Base64 UTF-8",
  },
  { id: "htmlEscape", title: "HTML Escape", category: "Веб", summary: "Экранировать HTML-символы" },
  {
    id: "htmlUnescape",
    title: "HTML Unescape",
    category: "Веб",
    summary: "Декодировать HTML-сущности",
  },
  { id: "jsonMinify", title: "JSON Minify", category: "JSON", summary: "Сжать JSON" },
  {
    id: "jsonKeys",
    title: "JSON Keys",
    category: "JSON",
    summary: "Показать ключи корневого объекта",
  },
  { id: "jsonToCsv", title: "JSON → CSV", category: "Данные", summary: "Массив объектов в CSV" },
  {
    id: "csvToJson",
    title: "CSV → JSON",
    category: "Данные",
    summary: "CSV в JSON (поддержка кавычек)",
  },
  {
    id: "markdownToc",
    title: "Markdown TOC",
    category: "Markdown",
    summary: "Оглавление из заголовков",
  },
  {
    id: "markdownChecklist",
    title: "Markdown Checklist",
    category: "Markdown",
    summary: "Преобразовать пункты в задачи",
  },
  {
    id: "removeComments",
    title: "Remove JS Comments",
    category: "Код",
    summary: "Удалить // комментарии в JS (осторожно)",
  },
  { id: "countTodos", title: "Find TODOs", category: "Анализ", summary: "Посчитать TODO / FIXME" },
  {
    id: "findDuplicates",
    title: "Duplicate Report",
    category: "Анализ",
    summary: "Отчёт о повторяющихся строках",
  },
  { id: "sha256", title: "SHA-256", category: "Анализ", summary: "SHA-256 текста файла" },
  {
    id: "copyContent",
    title: "Copy Content",
    category: "Файлы",
    summary: "Копировать содержимое файла",
  },
  { id: "reverseText", title: "Reverse Text", category: "Текст", summary: "Перевернуть символы" },
  {
    id: "compactSpaces",
    title: "Compact Spaces",
    category: "Текст",
    summary: "Сжать повторяющиеся пробелы",
  },
  {
    id: "jsonValidate",
    title: "JSON Validate",
    category: "JSON",
    summary: "Проверить JSON без изменений",
  },
  { id: "xmlValidate", title: "XML Validate", category: "Веб", summary: "Проверить XML" },
  { id: "removeBOM", title: "Remove BOM", category: "Файлы", summary: "Удалить UTF-8 BOM" },
  {
    id: "wrapQuotes",
    title: "Quote Lines",
    category: "Текст",
    summary: "Обернуть строки в кавычки",
  },
  { id: "stripQuotes", title: "Unquote Lines", category: "Текст", summary: "Снять парные кавычки" },
  {
    id: "blankToSeparator",
    title: "Blank → Separator",
    category: "Markdown",
    summary: "Заменить пустые строки на ---",
  },
  {
    id: "sortJsonKeys",
    title: "Sort JSON Keys",
    category: "JSON",
    summary: "Рекурсивно сортировать ключи JSON",
  },
];

/** The category filter's choices in order; the first shows every category. */
export const PLUGIN_CATEGORIES: readonly string[] = [
  ALL_CATEGORIES,
  "Редактор",
  "Текст",
  "Файлы",
  "JSON",
  "Анализ",
  "Веб",
  "Данные",
  "Markdown",
  "Код",
];

export interface CatalogueFilter {
  pluginQuery: string;
  pluginCategory: string;
  onlyActive: boolean;
  onlyFavorites: boolean;
  enabledPlugins: readonly string[];
  pluginFavorites: readonly string[];
}

/** The catalogue entries, in catalogue order, that pass all four filters. */
export function filterCatalogue(filter: CatalogueFilter): CatalogueEntry[] {
  const query = filter.pluginQuery.trim().toLowerCase();
  return PLUGIN_CATALOGUE.filter(
    (entry) =>
      (filter.pluginCategory === ALL_CATEGORIES || filter.pluginCategory === entry.category) &&
      (!filter.onlyActive || filter.enabledPlugins.includes(entry.id)) &&
      (!filter.onlyFavorites || filter.pluginFavorites.includes(entry.id)) &&
      `${entry.title} ${entry.summary} ${entry.category}`.toLowerCase().includes(query),
  );
}
