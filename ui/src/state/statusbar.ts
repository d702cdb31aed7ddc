import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The status bar and the problems panel fed from the editor's diagnostics.

export interface Problem {
  line: number;
  message: string;
  /** The editor's marker severity: 1 hint, 2 information, 4 warning, 8 error. */
  severity: number;
}

export interface CursorPosition {
  line: number;
  column: number;
}

export interface StatusbarState {
  /** The last cursor position the editor reported. */
  cursorPosition: CursorPosition;
  /** Diagnostics of the editor's current model. */
  problems: Problem[];
  problemsOpen: boolean;
}

export function initialStatusbar(): StatusbarState {
  return { cursorPosition: { line: 1, column: 1 }, problems: [], problemsOpen: false };
}

export function statusbarActions(store: Slice<StatusbarState>, _services: WorkbenchServices) {
  return {
    setCursorPosition: (cursorPosition: CursorPosition) => store.setState({ cursorPosition }),
  };
}
