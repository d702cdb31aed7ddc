// The text tools the workbench runs on the active document itself. Those that
// need the editor, the clock or the clipboard (format, timestamp, copyPath)
// live with the plugins view; these are plain functions of their inputs.

import { PURE_WORKBENCH_TOOL_IDS, type PureWorkbenchToolId } from "./toolIds";
import {
  fail,
  fileExtension,
  isBlank,
  joinLines,
  readJson,
  sortByLocale,
  splitLines,
  succeed,
  writeJson,
  type ToolResult,
} from "./textConventions";

/** Removes spaces and tabs before every line end (a CR counts as one). */
export function trimLines(text: string): string {
  return text.replace(/[ \t]+$/gm, "");
}

/** Puts one comment line naming the file at the top, in the comment form of its type. */
export function addHeader(text: string, name: string): string {
  const extension = fileExtension(name);
  let comment: string;
  if (["py", "sh", "rb", "yml", "yaml"].includes(extension)) comment = "# " + name;
  else if (extension === "html" || extension === "xml") comment = "<!-- " + name + " -->";
  else comment = "// " + name;
  return comment + "\n" + text;
}

export function sortLinesAscending(text: string): string {
  return joinLines(sortByLocale(splitLines(text)));
}

/** Copies line `caretLine` (1-based) right after itself; beyond the text it adds an empty line. */
export function duplicateLine(text: string, caretLine: number): string {
  const lines = splitLines(text);
  const line = Math.max(1, Math.trunc(caretLine));
  lines.splice(line, 0, lines[line - 1] ?? "");
  return joinLines(lines);
}

export function upperCase(text: string): string {
  return text.toUpperCase();
}

export function lowerCase(text: string): string {
  return text.toLowerCase();
}

export function jsonPretty(text: string, tabSize: number): ToolResult {
  const read = readJson(text);
  if (!read.ok) return fail("Ошибка JSON: " + read.kind + ": " + read.message);
  return succeed(writeJson(read.value, tabSize) + "\n", "JSON проверен и отформатирован");
}

export function wordCount(text: string): string {
  const trimmed = text.trim();
  const words = trimmed === "" ? 0 : trimmed.split(/\s+/).length;
  const lines = splitLines(text).length;
  return `Строк: ${lines} · Слов: ${words} · Символов: ${text.length}`;
}

export function removeBlank(text: string): string {
  return joinLines(splitLines(text).filter((line) => !isBlank(line)));
}

/** What a workbench tool works on besides the text. */
export interface WorkbenchToolInput {
  readonly text: string;
  readonly tabSize: number;
  /** Name of the active document (chooses the header's comment form). */
  readonly name: string;
  /** The editor's caret line, 1-based; 1 when there is no editor. */
  readonly caretLine: number;
}

export function isPureWorkbenchToolId(id: string): id is PureWorkbenchToolId {
  return (PURE_WORKBENCH_TOOL_IDS as readonly string[]).includes(id);
}

/** Runs one of the nine pure workbench tools. */
export function runWorkbenchTool(id: PureWorkbenchToolId, input: WorkbenchToolInput): ToolResult {
  const { text, tabSize, name, caretLine } = input;
  switch (id) {
    case "trim":
      return succeed(trimLines(text));
    case "header":
      return succeed(addHeader(text, name));
    case "sortLines":
      return succeed(sortLinesAscending(text));
    case "duplicateLine":
      return succeed(duplicateLine(text, caretLine));
    case "upperCase":
      return succeed(upperCase(text));
    case "lowerCase":
      return succeed(lowerCase(text));
    case "jsonPretty":
      return jsonPretty(text, tabSize);
    case "wordCount":
      return succeed(undefined, wordCount(text));
    case "removeBlank":
      return succeed(removeBlank(text));
  }
}

export { PURE_WORKBENCH_TOOL_IDS, type PureWorkbenchToolId };
