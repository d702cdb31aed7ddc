import type { TextKey } from "../i18n/texts";
import type { EditorMarker } from "../services/activeEditor";
import type { Timers } from "../services/timers";
import { languageOf } from "./languages";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import type { HomeState } from "./home";
import { revealInDocument, type TabsState } from "./tabs";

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
  /** The document the problems belong to; -1 before any were read. */
  problemsDocumentId: number;
  problemsOpen: boolean;
}

export function initialStatusbar(): StatusbarState {
  return {
    cursorPosition: { line: 1, column: 1 },
    problems: [],
    problemsDocumentId: -1,
    problemsOpen: false,
  };
}

/** The problems list keeps at most this many markers. */
export const PROBLEM_LIMIT = 100;
/** How often the editor's markers are read while the page is visible. */
export const DIAGNOSTICS_INTERVAL_MS = 1500;
/** The first markers, in the editor's order, as problems. */
export function problemsFromMarkers(markers: readonly EditorMarker[]): Problem[] {
  return markers.slice(0, PROBLEM_LIMIT).map((marker) => ({
    line: marker.startLineNumber,
    message: marker.message,
    severity: marker.severity,
  }));
}

function sameProblems(a: readonly Problem[], b: readonly Problem[]): boolean {
  return (
    a.length === b.length &&
    a.every(
      (problem, i) =>
        problem.line === b[i].line &&
        problem.message === b[i].message &&
        problem.severity === b[i].severity,
    )
  );
}

/** The texts of the status bar's items, left to right. */
export interface StatusTexts {
  language: string;
  position: string;
  encoding: string;
  indentation: string;
  problems: string;
  theme: string;
  version: string;
}

export function statusTexts(
  state: Pick<TabsState, "tabs" | "activeTabId"> &
    Pick<StatusbarState, "cursorPosition" | "problems"> & {
      tabSize: number;
      /** How many findings the tasks' last runs left, counted with the editor's. */
      taskProblemCount?: number;
    },
  text: (key: TextKey) => string,
): StatusTexts {
  const doc = state.tabs.find((entry) => entry.id === state.activeTabId);
  const { line, column } = state.cursorPosition;
  return {
    language: doc === undefined ? "—" : languageOf(doc.name),
    position: `Ln ${line}, Col ${column}`,
    encoding: "UTF-8",
    indentation: `Spaces: ${state.tabSize}`,
    problems: `${state.problems.length + (state.taskProblemCount ?? 0)} Problems`,
    // A fixed name: it does not follow the chosen theme.
    theme: "Midnight Aurora",
    version: `${text("workbench.version")} 50.0.0`,
  };
}

type StatusbarSlice = Slice<
  StatusbarState & Pick<TabsState, "tabs" | "activeTabId" | "pendingReveal"> & HomeState
>;

export function statusbarActions(store: StatusbarSlice, _services: WorkbenchServices) {
  return {
    setCursorPosition: (cursorPosition: CursorPosition) => store.setState({ cursorPosition }),
    toggleProblems: () => store.setState((state) => ({ problemsOpen: !state.problemsOpen })),
    setProblemsOpen: (problemsOpen: boolean) => store.setState({ problemsOpen }),
    /**
     * Replaces the problems with the shown editor's markers (the active document's); null (no
     * editor shown) keeps them and the document they belong to.
     */
    takeMarkers: (markers: readonly EditorMarker[] | null) => {
      if (markers === null) return;
      const { activeTabId, problemsDocumentId } = store.getState();
      if (problemsDocumentId !== activeTabId) store.setState({ problemsDocumentId: activeTabId });
      const problems = problemsFromMarkers(markers);
      if (!sameProblems(problems, store.getState().problems)) store.setState({ problems });
    },
    /**
     * Shows a problem's line in the centre of its document's editor, the cursor at its start,
     * whether or not that editor is drawn yet.
     */
    goToLine: (line: number) => {
      const { problemsDocumentId, activeTabId } = store.getState();
      revealInDocument(store, problemsDocumentId === -1 ? activeTabId : problemsDocumentId, line);
    },
  };
}

/** Whether the page is shown, and news of changes. */
export interface PageVisibility {
  visible(): boolean;
  /** Calls the listener on every change; returns the function that stops it. */
  watch(listener: () => void): () => void;
}

/**
 * Reads the shown editor's markers every interval while the page is visible. While it is hidden
 * no timer is pending at all; it resumes when the page shows again. Returns the stop function.
 */
export function startDiagnosticsPoll(
  timers: Timers,
  page: PageVisibility,
  readMarkers: () => readonly EditorMarker[] | null,
  takeMarkers: (markers: readonly EditorMarker[] | null) => void,
): () => void {
  let handle: number | null = null;
  const schedule = () => {
    if (handle !== null || !page.visible()) return;
    handle = timers.setTimeout(tick, DIAGNOSTICS_INTERVAL_MS);
  };
  const tick = () => {
    handle = null;
    if (!page.visible()) return;
    takeMarkers(readMarkers());
    schedule();
  };
  const unwatch = page.watch(() => {
    if (page.visible()) schedule();
    else if (handle !== null) {
      timers.clearTimeout(handle);
      handle = null;
    }
  });
  schedule();
  return () => {
    unwatch();
    if (handle !== null) timers.clearTimeout(handle);
    handle = null;
  };
}
