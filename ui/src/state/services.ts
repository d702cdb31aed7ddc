import type { TextKey } from "../i18n/texts";
import type { Backend } from "../services/backend";
import type { Confirmer, Prompter } from "../services/dialogs";
import type { Timers } from "../services/timers";

/** What the actions reach outside the state; tests pass their own. */
export interface WorkbenchServices {
  backend: Backend;
  confirmer: Confirmer;
  prompter: Prompter;
  timers: Timers;
  /** Reveals a line of the shown editor in its centre, if an editor is shown. */
  revealLine(line: number): void;
  /**
   * A text in the current interface language, for what leaves the page at once (a dialog title,
   * a confirmation question); the state itself keeps keys, never texts.
   */
  text(key: TextKey): string;
}
