import type { ClipboardWriter } from "../engines/transforms";
import type { XmlCheck } from "../engines/xmlCheck";
import type { TextKey } from "../i18n/texts";
import type { EditorHandle } from "../services/activeEditor";
import type { Backend } from "../services/backend";
import type { Confirmer, Prompter } from "../services/dialogs";
import type { Streams } from "../services/streams";
import type { Timers } from "../services/timers";

/** What the actions reach outside the state; tests pass their own. */
export interface WorkbenchServices {
  backend: Backend;
  /** The back end's streams (what it tells the page as it happens). */
  streams: Streams;
  confirmer: Confirmer;
  prompter: Prompter;
  timers: Timers;
  /**
   * A text in the current interface language, for what leaves the page at once (a dialog title,
   * a confirmation question); the state itself keeps keys, never texts.
   */
  text(key: TextKey): string;
  /** The system clipboard. */
  clipboard: ClipboardWriter;
  /** The editor shown now, or null when none is mounted. */
  editor(): EditorHandle | null;
  /**
   * Puts a text in place of the shown editor's selection as one undoable edit with the given
   * source label, and focuses the editor; false when no editor is shown.
   */
  insertText(text: string, source: string): boolean;
  /** Whether a text is a well-formed XML document, by the web view's own parser. */
  xmlCheck: XmlCheck;
}
