// Places in files as people type them: `main.c:42`, `main.c:42:7`, and `:42` for a line of the
// document in front of them.

export interface Place {
  /** From 1. */
  line: number;
  /** From 1; null when none was named. */
  column: number | null;
}

const PLACE_SUFFIX = /^(.*?):(\d{1,9})(?::(\d{1,9}))?$/;

/**
 * A query split into the name and the place after it; null when it ends in no place. A line or
 * column of 0 is no place.
 */
export function splitPlace(query: string): { name: string; place: Place } | null {
  const match = PLACE_SUFFIX.exec(query.trim());
  if (match === null || match[1] === "") return null;
  const line = Number(match[2]);
  const column = match[3] === undefined ? null : Number(match[3]);
  if (line < 1 || column === 0) return null;
  return { name: match[1], place: { line, column } };
}

/**
 * What a query that starts with a colon asks for: a place in the document in front of the
 * person, "pending" while no line is typed yet, null when the query is not one.
 */
export function lineQuery(query: string): Place | "pending" | "invalid" | null {
  const text = query.trim();
  if (!text.startsWith(":")) return null;
  const rest = text.slice(1).trim();
  if (rest === "") return "pending";
  const match = /^(\d{1,9})(?:[:,](\d{1,9}))?$/.exec(rest);
  if (match === null) return "invalid";
  const line = Number(match[1]);
  const column = match[2] === undefined ? null : Number(match[2]);
  if (line < 1 || column === 0) return "invalid";
  return { line, column };
}
