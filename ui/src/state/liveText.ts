// The shown document's text lives in the editor's model. Typing does not copy it into the state:
// the text is read from the model when someone needs it, and whether it differs from the saved
// text is decided from the model's versions, comparing the texts only when the versions cannot
// tell.

/** What this needs of an editor model (Monaco's text model has all of it). */
export interface TextModelLike {
  /**
   * A number that changes with every edit and comes back when an undo or redo returns the
   * model to an earlier text.
   */
  getAlternativeVersionId(): number;
  getValue(): string;
  getValueLength(): number;
  createSnapshot(): { read(): string | null };
}

export interface LiveText {
  /** The text now; copied out of the model only when it changed since the last copy. */
  text(): string;
  /** Whether the text now differs from the saved text. */
  modified(): boolean;
  /**
   * The state now holds `value` and `savedValue` for the document. A new `value` that is not a
   * text read from the model came from outside (a tool): `replace` puts it into the model. A new
   * `savedValue` marks the model saved at the version whose text was written.
   */
  follow(value: string, savedValue: string, replace: (text: string) => void): void;
}

/**
 * The live text of a document whose model was just made from `value`; `clean` tells whether
 * `value` is the saved text.
 */
export function liveText(
  model: TextModelLike,
  value: string,
  savedValue: string,
  clean: boolean,
): LiveText {
  // `known` is the text last read from (or put into) the model, its text at `knownVersion`;
  // `saved` is the saved text, the model's text at `savedVersion` when that is known;
  // `stateValue` is the state's `value` as last seen.
  let stateValue = value;
  let known = value;
  let knownVersion = model.getAlternativeVersionId();
  let saved = savedValue;
  let savedVersion: number | null = clean ? knownVersion : null;

  return {
    text() {
      const version = model.getAlternativeVersionId();
      if (version !== knownVersion) {
        known = version === savedVersion ? saved : model.getValue();
        knownVersion = version;
      }
      return known;
    },

    modified() {
      const version = model.getAlternativeVersionId();
      if (version === savedVersion) return false;
      if (version === knownVersion) return known !== saved;
      if (model.getValueLength() !== saved.length) return true;
      // Same length: the text may have come back to the saved one (typed, then deleted).
      if (!sameText(model, saved)) return true;
      savedVersion = version;
      return false;
    },

    follow(nextValue, nextSaved, replace) {
      if (nextValue !== stateValue) {
        stateValue = nextValue;
        if (nextValue !== known) {
          if (model.getValue() !== nextValue) replace(nextValue);
          known = nextValue;
          knownVersion = model.getAlternativeVersionId();
        }
      }
      if (nextSaved !== saved) {
        saved = nextSaved;
        savedVersion = saved === known ? knownVersion : null;
      }
    },
  };
}

/** Whether the model's text equals `text`, read piece by piece without joining the pieces. */
export function sameText(model: TextModelLike, text: string): boolean {
  const snapshot = model.createSnapshot();
  let offset = 0;
  for (let chunk = snapshot.read(); chunk !== null; chunk = snapshot.read()) {
    if (!text.startsWith(chunk, offset)) return false;
    offset += chunk.length;
  }
  return offset === text.length;
}
