// The ids of the text tools, apart from their code, so that the workbench can check stored
// ids at start without loading the tools themselves.

/** The 38 tool ids the transform engine carries out. */
export const TRANSFORM_IDS = [
  "reverseLines",
  "uniqueLines",
  "sortDescending",
  "numberLines",
  "unindent",
  "tabsToSpaces",
  "spacesToTabs",
  "normalizeEol",
  "ensureNewline",
  "titleCase",
  "sentenceCase",
  "slugify",
  "urlEncode",
  "urlDecode",
  "base64Encode",
  "base64Decode",
  "htmlEscape",
  "htmlUnescape",
  "jsonMinify",
  "jsonValidate",
  "jsonKeys",
  "sortJsonKeys",
  "jsonToCsv",
  "csvToJson",
  "markdownToc",
  "markdownChecklist",
  "removeComments",
  "countTodos",
  "findDuplicates",
  "sha256",
  "copyContent",
  "reverseText",
  "compactSpaces",
  "xmlValidate",
  "removeBOM",
  "wrapQuotes",
  "stripQuotes",
  "blankToSeparator",
] as const;

export type TransformId = (typeof TRANSFORM_IDS)[number];

/** The workbench tools that are plain functions of their inputs. */
export const PURE_WORKBENCH_TOOL_IDS = [
  "trim",
  "header",
  "sortLines",
  "duplicateLine",
  "upperCase",
  "lowerCase",
  "jsonPretty",
  "wordCount",
  "removeBlank",
] as const;

export type PureWorkbenchToolId = (typeof PURE_WORKBENCH_TOOL_IDS)[number];
