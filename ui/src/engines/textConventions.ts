// Shared rules for every text tool: how a text is cut into lines, how lines
// compare when sorted, and how JSON is read and written.

/** Outcome of a text tool: a new text and/or a notice, or a failure text. */
export type ToolResult =
  | { readonly ok: true; readonly text?: string; readonly message?: string }
  | { readonly ok: false; readonly error: string };

export function succeed(text?: string, message?: string): ToolResult {
  return {
    ok: true,
    ...(text !== undefined && { text }),
    ...(message !== undefined && { message }),
  };
}

export function fail(error: string): ToolResult {
  return { ok: false, error };
}

/** Lines are cut at LF only; a CR before the LF stays at the end of its line. */
export function splitLines(text: string): string[] {
  return text.split("\n");
}

export function joinLines(lines: readonly string[]): string {
  return lines.join("\n");
}

/** The lower-cased text after the last "." of a name; a name without "." is taken whole. */
export function fileExtension(name: string): string {
  return (name.split(".").pop() ?? "").toLowerCase();
}

/** Blank: empty or only white space. */
export function isBlank(line: string): boolean {
  return line.trim() === "";
}

let collator: Intl.Collator | undefined;

/** Locale-aware comparison with the collation of the default locale. */
export function compareLocale(a: string, b: string): number {
  collator ??= new Intl.Collator();
  return collator.compare(a, b);
}

/** Stable sort by the locale comparison (Array.prototype.sort is stable). */
export function sortByLocale(items: readonly string[], descending = false): string[] {
  const sign = descending ? -1 : 1;
  return [...items].sort((a, b) => sign * compareLocale(a, b));
}

/** Text of a thrown value: its message when it is an error object, else its text form. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "object" && error !== null && "message" in error) {
    return String((error as { message: unknown }).message);
  }
  return String(error);
}

export type JsonValue =
  null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

export type JsonRead =
  | { readonly ok: true; readonly value: JsonValue }
  | { readonly ok: false; readonly kind: string; readonly message: string };

/** Reads JSON with the ECMAScript reader; member order and duplicates follow its rules. */
export function readJson(text: string): JsonRead {
  try {
    return { ok: true, value: JSON.parse(text) as JsonValue };
  } catch (error) {
    const kind = error instanceof Error ? error.name : "Error";
    return { ok: false, kind, message: errorText(error) };
  }
}

/** Writes JSON with the ECMAScript writer; indent 0 writes no white space. */
export function writeJson(value: JsonValue, indent = 0): string {
  return indent > 0 ? JSON.stringify(value, null, indent) : JSON.stringify(value);
}

export function isJsonObject(value: JsonValue): value is { [key: string]: JsonValue } {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
