// Typed characters go into the editor's document directly instead of through its hidden text
// field. In WebKitGTK without a GPU, every change to the value of a focused text field repaints
// the whole window (about 10 ms per key at 1320×820, 15 ms at 1800×1000), and a typed key changes
// it twice: the engine inserts the character, then the editor empties the field again. Taking the
// character from the `beforeinput` event and cancelling the insertion leaves the field untouched.
// Composition (dead keys, input methods), pastes, deletions and line breaks stay with the editor.

/** What matters of a `beforeinput` event. */
export interface InputFacts {
  inputType: string;
  data: string | null;
  isComposing: boolean;
}

/** What matters of the editor receiving it. */
export interface TypingTarget {
  readOnly: boolean;
  /**
   * Screen reader support on: the field holds the text around the caret for the screen reader,
   * which follows the engine's own insertions, so the editor's own path stays.
   */
  screenReader: boolean;
}

/** The text to type into the editor for `input`, or null to leave the event to the text field. */
export function directlyTypedText(input: InputFacts, target: TypingTarget): string | null {
  if (target.readOnly || target.screenReader) return null;
  if (input.inputType !== "insertText" || input.isComposing) return null;
  return input.data === null || input.data === "" ? null : input.data;
}
