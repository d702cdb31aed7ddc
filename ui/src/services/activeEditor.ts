// The editor instance currently shown, reachable without loading the editor bundle.

export interface EditorMarker {
  startLineNumber: number;
  message: string;
  /** 8 is an error. */
  severity: number;
}

export interface EditorHandle {
  /** The Monaco editor instance itself. */
  readonly instance: unknown;
  selectedText(): string;
  /** Replaces the selection (or inserts at the caret) as one edit with the given source label. */
  replaceSelection(text: string, source: string): void;
  /** Runs an editor action by id; false when the editor has no such action for this document. */
  runAction(id: string): boolean;
  /** Reveals a line in the centre, puts the cursor at its column 1 and focuses the editor. */
  revealLine(line: number): void;
  cursorLine(): number;
  markers(): EditorMarker[];
}

let current: EditorHandle | null = null;

export const activeEditor = {
  get current(): EditorHandle | null {
    return current;
  },
  set(handle: EditorHandle | null) {
    current = handle;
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
