// The editor instance currently shown, reachable without loading the editor bundle.
//
// The editor's model is the live text of the shown document: typing does not copy the text into
// the workbench state. Whoever needs a document's text as it is now (save, drafts, tools, the
// assistant's attachment, statistics) reads it with `currentText`.

export interface EditorMarker {
  startLineNumber: number;
  message: string;
  /** 8 is an error. */
  severity: number;
  /** Who set it: a language server's session, the tasks' findings. */
  owner?: string;
}

export interface EditorHandle {
  /** The Monaco editor instance itself. */
  readonly instance: unknown;
  /** The id of the document shown. */
  readonly documentId: number;
  /** The shown document's text as it is in the editor now. */
  text(): string;
  selectedText(): string;
  /** Replaces the selection (or inserts at the caret) as one edit with the given source label. */
  replaceSelection(text: string, source: string): void;
  /** Runs an editor action by id; false when the editor has no such action for this document. */
  runAction(id: string): boolean;
  /** Reveals a line in the centre, puts the cursor at its column 1 and focuses the editor. */
  /** Reveals a line in the centre with the cursor at `column` (from 1; the line's start by default). */
  revealLine(line: number, column?: number): void;
  cursorLine(): number;
  markers(): EditorMarker[];
}

let current: EditorHandle | null = null;
const editListeners = new Set<(documentId: number) => void>();

export const activeEditor = {
  get current(): EditorHandle | null {
    return current;
  },
  set(handle: EditorHandle | null) {
    current = handle;
  },
  /** Called on every change of the shown document's text; returns the function that stops it. */
  onEdit(listener: (documentId: number) => void): () => void {
    editListeners.add(listener);
    return () => editListeners.delete(listener);
  },
  /** The editor reports a change of the text it shows. */
  notifyEdit(documentId: number) {
    for (const listener of editListeners) listener(documentId);
  },
};

/** The few calls of the editor instance that grouping an edit needs. */
interface UndoGrouping {
  pushUndoStop(): unknown;
  focus(): void;
}

/**
 * Replaces the shown editor's selection (or inserts at the caret) with `text` as one edit of its
 * own on the undo stack, labelled `source`, and focuses the editor. False when no editor is shown.
 */
export function insertAsOneEdit(text: string, source: string): boolean {
  const handle = current;
  if (handle === null) return false;
  const editor = handle.instance as UndoGrouping;
  editor.pushUndoStop();
  handle.replaceSelection(text, source);
  editor.pushUndoStop();
  editor.focus();
  return true;
}

/**
 * A document's current text: the editor's text while the document is shown, else its `value`.
 * Any area may call it; it copies the text out of the editor only when the editor holds changes
 * not yet in `value`.
 */
export function currentText(doc: { readonly id: number; readonly value: string }): string {
  return current !== null && current.documentId === doc.id ? current.text() : doc.value;
}
