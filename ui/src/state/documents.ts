export interface Document {
  id: number;
  path: string | null;
  name: string;
  /**
   * The text. While the document is shown, the editor holds the newest text and copies it here
   * when it is saved, after 900 ms without typing, and when another document is shown; read it
   * with `currentText` (services/activeEditor) to get the text as it is now.
   */
  value: string;
  savedValue: string;
  /**
   * Whether the text differs from `savedValue`, when that is known without comparing them: the
   * editor keeps it for the shown document. Absent: compare `value` with `savedValue`.
   */
  modified?: boolean;
  /** The version of the file's text this document was read or saved as; saves check it. */
  version?: string;
  /** The file changed on disk while the document has changes of its own, or it is gone. */
  disk?: "changed" | "deleted";
  /** Shown for reading only (a file as it was in a commit). */
  readOnly?: boolean;
}

export interface Draft {
  path: string | null;
  name: string;
  value: string;
  /** The version of the file the draft's text was based on. */
  version?: string;
}

export const SAMPLE_NAME = "hello.py";
export const SAMPLE_TEXT =
  '# Veltrane Studio 1.0\n\ndef greet(name):\n    return f"Hello, {name}!"\n\nprint(greet("Veltrane"))\n';

/** Drafts keep at most this many documents, each shorter than DRAFT_MAX_LENGTH characters. */
export const DRAFT_MAX_COUNT = 12;
export const DRAFT_MAX_LENGTH = 400000;

export function isModified(doc: Document): boolean {
  return doc.modified ?? doc.value !== doc.savedValue;
}

/** Whether any open document has changes that are not on disk. */
export function anyModified(tabs: readonly Document[]): boolean {
  return tabs.some(isModified);
}

/** The text after the last "\" or "/". */
export function fileNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("\\"), path.lastIndexOf("/")) + 1);
}

/**
 * The drafts kept in storage, or null when the workbench starts with the sample document
 * (key absent, unparsable, not a list, or an empty list).
 */
export function readDrafts(raw: string | null): Draft[] | null {
  const list = parseJsonList(raw);
  if (list === null || list.length === 0) return null;
  const drafts: Draft[] = [];
  for (const entry of list.slice(0, DRAFT_MAX_COUNT)) {
    if (typeof entry !== "object" || entry === null) continue;
    const { path, name, value, version } = entry as Record<string, unknown>;
    if (typeof name !== "string" || typeof value !== "string") continue;
    if (value.length >= DRAFT_MAX_LENGTH) continue;
    drafts.push({
      path: typeof path === "string" ? path : null,
      name,
      value,
      ...(typeof version === "string" ? { version } : {}),
    });
  }
  return drafts;
}

/** Documents created from restored drafts; a draft with a path shows as modified. */
export function documentsFromDrafts(drafts: Draft[], firstId: number): Document[] {
  return drafts.map((draft, index) => ({
    id: firstId + index,
    path: draft.path,
    name: draft.name,
    value: draft.value,
    savedValue: draft.path === null ? draft.value : "",
    ...(draft.version !== undefined ? { version: draft.version } : {}),
  }));
}

export function sampleDocument(id: number): Document {
  return { id, path: null, name: SAMPLE_NAME, value: SAMPLE_TEXT, savedValue: SAMPLE_TEXT };
}

export function draftsText(tabs: readonly Document[]): string {
  const drafts: Draft[] = tabs
    .filter((doc) => doc.value.length < DRAFT_MAX_LENGTH)
    .slice(0, DRAFT_MAX_COUNT)
    .map((doc) => ({
      path: doc.path,
      name: doc.name,
      value: doc.value,
      ...(doc.version !== undefined ? { version: doc.version } : {}),
    }));
  return JSON.stringify(drafts);
}

/** A JSON list, or null when the text is absent, does not parse or is not a list. */
export function parseJsonList(raw: string | null): unknown[] | null {
  if (raw === null) return null;
  try {
    const value: unknown = JSON.parse(raw);
    return Array.isArray(value) ? value : null;
  } catch {
    return null;
  }
}
