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
  /** Runs an editor action by id; false when the editor has no such action. */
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
