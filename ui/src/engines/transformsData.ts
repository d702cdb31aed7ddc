// JSON tools and the JSON/CSV converters.

import {
  compareLocale,
  fail,
  isJsonObject,
  readJson,
  succeed,
  writeJson,
  type JsonValue,
  type ToolResult,
} from "./textConventions";

export const EXPECTED_ARRAY_OF_OBJECTS = "Ожидается JSON-массив объектов";
export const UNCLOSED_CSV_QUOTE = "Незакрытая кавычка CSV";

export function jsonMinify(text: string): ToolResult {
  const read = readJson(text);
  return read.ok ? succeed(writeJson(read.value)) : fail(read.message);
}

export function jsonValidate(text: string): ToolResult {
  const read = readJson(text);
  return read.ok ? succeed(undefined, "JSON: синтаксис корректный") : fail(read.message);
}

export function jsonKeys(text: string): ToolResult {
  const read = readJson(text);
  if (!read.ok) return fail(read.message);
  if (!isJsonObject(read.value))
    return succeed(undefined, "Корневое значение не является объектом");
  return succeed(undefined, "Ключи: " + Object.keys(read.value).join(", "));
}

function sortMembers(value: JsonValue): JsonValue {
  if (Array.isArray(value)) return value.map(sortMembers);
  if (!isJsonObject(value)) return value;
  const names = Object.keys(value).sort(compareLocale);
  // fromEntries defines own members, so a member named "__proto__" stays a member.
  return Object.fromEntries(names.map((name) => [name, sortMembers(value[name])]));
}

export function sortJsonKeys(text: string, tabSize: number): ToolResult {
  const read = readJson(text);
  if (!read.ok) return fail(read.message);
  return succeed(writeJson(sortMembers(read.value), tabSize) + "\n");
}

function csvText(value: JsonValue | undefined): string {
  if (value === undefined || value === null) return "";
  if (Array.isArray(value)) return value.map(csvText).join(",");
  if (typeof value === "object") return "[object Object]";
  return String(value);
}

function csvField(text: string): string {
  return /[",\n\r]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

export function jsonToCsv(text: string): ToolResult {
  const read = readJson(text);
  if (!read.ok) return fail(read.message);
  const rows = read.value;
  if (!Array.isArray(rows) || !rows.every(isJsonObject)) return fail(EXPECTED_ARRAY_OF_OBJECTS);
  if (rows.length === 0) return succeed("");
  const columns = new Set<string>();
  for (const row of rows) for (const name of Object.keys(row)) columns.add(name);
  const header = [...columns];
  const lines = [header.map(csvField).join(",")];
  for (const row of rows) {
    const own = (name: string) => (Object.hasOwn(row, name) ? row[name] : undefined);
    lines.push(header.map((name) => csvField(csvText(own(name)))).join(","));
  }
  return succeed(lines.join("\n"));
}

/** Splits CSV into records of fields; records whose fields are all empty are dropped. */
export function parseCsv(text: string): { ok: true; records: string[][] } | { ok: false } {
  const records: string[][] = [];
  let record: string[] = [];
  let field = "";
  let inQuotes = false;
  // Ordinary characters are copied in runs: `start` is where the current run began.
  let start = 0;
  const endField = () => {
    record.push(field);
    field = "";
  };
  const endRecord = () => {
    endField();
    if (record.some((value) => value !== "")) records.push(record);
    record = [];
  };
  let i = 0;
  for (; i < text.length; i++) {
    const ch = text[i];
    if (ch !== '"' && (inQuotes || (ch !== "," && ch !== "\n" && ch !== "\r"))) continue;
    field += text.slice(start, i);
    if (ch === '"') {
      if (inQuotes && text[i + 1] === '"') {
        field += '"';
        i++;
      } else {
        inQuotes = !inQuotes;
      }
    } else if (ch === ",") {
      endField();
    } else {
      if (ch === "\r" && text[i + 1] === "\n") i++;
      endRecord();
    }
    start = i + 1;
  }
  if (inQuotes) return { ok: false };
  field += text.slice(start);
  endRecord();
  return { ok: true, records };
}

export function csvToJson(text: string, tabSize: number): ToolResult {
  const parsed = parseCsv(text);
  if (!parsed.ok) return fail(UNCLOSED_CSV_QUOTE);
  const [header = [], ...body] = parsed.records;
  const rows = body.map((record) =>
    Object.fromEntries(header.map((name, index) => [name, record[index] ?? ""])),
  );
  return succeed(writeJson(rows, tabSize) + "\n");
}
