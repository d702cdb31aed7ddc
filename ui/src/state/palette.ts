import type { Message } from "../i18n/texts";
import { activeEditor } from "../services/activeEditor";
import type { FrameState } from "./frame";
import type { WorkbenchServices } from "./services";
import type { Place } from "./places";
import type { Slice } from "./slice";
import { revealInDocument, type TabsState } from "./tabs";
import type { HomeState } from "./home";

// The palette: quick open of files and the command list.

export interface PaletteState {
  /**
   * Closed, quick open (also go to line, its query starting with ":"), the command palette, the
   * branch picker, or the task picker.
   */
  paletteMode: "files" | "commands" | "branches" | "tasks" | null;
  paletteQuery: string;
  /** The highlighted row. */
  paletteIndex: number;
}

export function initialPalette(): PaletteState {
  return { paletteMode: null, paletteQuery: "", paletteIndex: 0 };
}

/** The notice when an editor action cannot run. */
export const ACTION_UNAVAILABLE: Message = { text: "Действие недоступно для текущего языка" };

/** The highlight after an arrow key: one row on, never past the last row nor above the first. */
export function movedHighlight(index: number, count: number, step: 1 | -1): number {
  if (step > 0) return Math.max(0, Math.min(index + 1, count - 1));
  return Math.max(0, Math.min(index - 1, count - 1));
}

type PaletteSlice = Slice<
  PaletteState &
    Pick<TabsState, "activeTabId" | "tabs" | "pendingReveal"> &
    Pick<FrameState, "notice"> &
    HomeState
>;

/** What quick open's query starts with to go to a line of the document in front. */
export const GO_TO_LINE_PREFIX = ":";

export function paletteActions(store: PaletteSlice, _services: WorkbenchServices) {
  const setPaletteMode = (paletteMode: PaletteState["paletteMode"]) =>
    store.setState((state) => {
      if (state.paletteMode === paletteMode) return {};
      if (paletteMode === null) return { paletteMode, paletteQuery: "", paletteIndex: 0 };
      return { paletteMode, paletteIndex: 0 };
    });
  return {
    setPaletteMode,
    closePalette: () => setPaletteMode(null),
    /** Typing returns the highlight to the first row. */
    setPaletteQuery: (paletteQuery: string) => store.setState({ paletteQuery, paletteIndex: 0 }),
    setPaletteIndex: (paletteIndex: number) =>
      store.setState((state) => (state.paletteIndex === paletteIndex ? {} : { paletteIndex })),
    moveHighlight: (step: 1 | -1, count: number) =>
      store.setState((state) => ({
        paletteIndex: movedHighlight(state.paletteIndex, count, step),
      })),
    /** Quick open ready for a line: its query the colon that asks for one. */
    goToLine: () =>
      store.setState({ paletteMode: "files", paletteQuery: GO_TO_LINE_PREFIX, paletteIndex: 0 }),
    /**
     * Shows a place of the document in front; its editor reveals it when it shows it, also one
     * that is not drawn yet.
     */
    goToPlace: (place: Place) => {
      revealInDocument(store, store.getState().activeTabId, place.line, place.column);
    },
    /** Quick open without a folder: makes the document active and nothing else. */
    showOpenDocument: (id: number) => store.setState({ activeTabId: id }),
    /** Runs an action of the shown editor; a notice when there is none or it lacks the action. */
    runEditorAction: (id: string) => {
      const editor = activeEditor.current;
      if (editor === null || !editor.runAction(id)) store.setState({ notice: ACTION_UNAVAILABLE });
    },
  };
}
