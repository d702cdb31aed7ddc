import {
  editsOf,
  isObject,
  isRange,
  toEditorRange,
  toLspRange,
  uriToPath,
  type EditorRange,
  type LspRange,
  type LspTextEdit,
} from "./lspConvert";

// What servers send back to change files and to point at places: locations, workspace edits,
// and the editor's own changes on their way to the server.

// ---- Locations ---------------------------------------------------------------------------------

export interface FileLocation {
  path: string;
  range: EditorRange;
}

/** Definitions and references: a Location, a list of Locations or of LocationLinks; files only. */
export function locationsOf(answer: unknown): FileLocation[] {
  const list = Array.isArray(answer) ? answer : answer === null ? [] : [answer];
  const locations: FileLocation[] = [];
  for (const entry of list) {
    if (!isObject(entry)) continue;
    const uri = typeof entry.uri === "string" ? entry.uri : entry.targetUri;
    const range = isRange(entry.range)
      ? entry.range
      : isRange(entry.targetSelectionRange)
        ? entry.targetSelectionRange
        : entry.targetRange;
    if (typeof uri !== "string" || !isRange(range)) continue;
    const path = uriToPath(uri);
    if (path !== null) locations.push({ path, range: toEditorRange(range) });
  }
  return locations;
}

// ---- Edits -------------------------------------------------------------------------------------

export interface FileEdits {
  path: string;
  edits: LspTextEdit[];
}

function textEditsOf(edits: unknown): LspTextEdit[] {
  if (!Array.isArray(edits)) return [];
  return edits.flatMap((edit) =>
    isObject(edit) && isRange(edit.range) && typeof edit.newText === "string"
      ? [{ range: edit.range, newText: edit.newText }]
      : [],
  );
}

/**
 * A WorkspaceEdit as text edits per file, in the order files first appear, from `documentChanges`
 * when present (else `changes`). Creating, renaming and deleting files is not done: such
 * operations are named in `unsupported`.
 */
export function workspaceEditFiles(edit: unknown): { files: FileEdits[]; unsupported: string[] } {
  const byPath = new Map<string, LspTextEdit[]>();
  const unsupported: string[] = [];
  const add = (uri: unknown, edits: LspTextEdit[]) => {
    const path = typeof uri === "string" ? uriToPath(uri) : null;
    if (path === null) {
      if (typeof uri === "string") unsupported.push(uri);
      return;
    }
    const list = byPath.get(path);
    if (list === undefined) byPath.set(path, [...edits]);
    else list.push(...edits);
  };
  if (isObject(edit)) {
    if (Array.isArray(edit.documentChanges)) {
      for (const change of edit.documentChanges) {
        if (!isObject(change)) continue;
        if (typeof change.kind === "string") {
          const target = change.uri ?? change.newUri;
          unsupported.push(`${change.kind} ${typeof target === "string" ? target : ""}`.trim());
        } else if (isObject(change.textDocument)) {
          add(change.textDocument.uri, textEditsOf(change.edits));
        }
      }
    } else if (isObject(edit.changes)) {
      for (const [uri, edits] of Object.entries(edit.changes)) add(uri, textEditsOf(edits));
    }
  }
  return {
    files: [...byPath].map(([path, edits]) => ({ path, edits })),
    unsupported,
  };
}

/** Text edits as the editor applies them. */
export function editorEditsOf(edits: unknown): { range: EditorRange; text: string }[] {
  return editsOf(edits);
}

// ---- Incremental changes ------------------------------------------------------------------------

/** One change of the editor's content change event. */
export interface EditorContentChange {
  range: EditorRange;
  text: string;
}

/**
 * The editor's content changes as didChange's contentChanges. The editor reports the changes of
 * one event so that they apply one after another, as the protocol reads them.
 */
export function contentChangesOf(
  changes: readonly EditorContentChange[],
): { range: LspRange; text: string }[] {
  return changes.map((change) => ({ range: toLspRange(change.range), text: change.text }));
}
