import type { ExplorerState } from "./explorer";
import {
  editBreakpoint,
  moveBreakpoints,
  toggleBreakpoint,
  type Breakpoint,
  type BreakpointsByFolder,
} from "./breakpoints";
import type { DebugSession, ExceptionFilter } from "./debugSession";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import { activeDocument, type TabsState } from "./tabs";

// Breakpoints and exception breakpoints: kept per folder, and every change sent to every running
// session (a parent and its children alike).

export interface DebugBreakpointState {
  debugBreakpoints: BreakpointsByFolder;
  debugExceptionFilters: ExceptionFilter[];
  debugExceptionEnabled: string[];
}

const NO_BREAKPOINTS: Breakpoint[] = [];

/** The breakpoints of the open folder (one unchanging empty list when there are none). */
export function folderBreakpoints(
  state: Pick<DebugBreakpointState, "debugBreakpoints"> & Pick<ExplorerState, "root">,
): Breakpoint[] {
  return state.debugBreakpoints[state.root ?? ""] ?? NO_BREAKPOINTS;
}

type BreakpointSlice = Slice<DebugBreakpointState & TabsState & Pick<ExplorerState, "root">>;

export function debugBreakpointActions(
  store: BreakpointSlice,
  services: WorkbenchServices,
  /** The sessions running now. */
  sessions: () => readonly DebugSession[],
) {
  const set = store.setState;
  const get = store.getState;
  const folder = () => get().root ?? "";
  const setFolderBreakpoints = (list: Breakpoint[]) =>
    set((state) => ({ debugBreakpoints: { ...state.debugBreakpoints, [folder()]: list } }));
  /** The folder's breakpoints become `list`; the sessions learn the file's new ones. */
  const change = (list: Breakpoint[], path: string) => {
    setFolderBreakpoints(list);
    for (const session of sessions()) void session.sendBreakpoints(list, path);
  };

  return {
    setFolderBreakpoints,
    toggleBreakpoint: (path: string, line: number) =>
      change(toggleBreakpoint(folderBreakpoints(get()), path, line), path),
    /** F9: a breakpoint at the shown editor's cursor line, or none there any more. */
    toggleBreakpointAtCursor: () => {
      const handle = services.editor();
      const doc = activeDocument(get());
      if (handle === null || doc?.path == null || handle.documentId !== doc.id) return;
      change(toggleBreakpoint(folderBreakpoints(get()), doc.path, handle.cursorLine()), doc.path);
    },
    editBreakpoint: (
      path: string,
      line: number,
      edit: Pick<Breakpoint, "condition" | "hitCondition" | "logMessage">,
    ) => change(editBreakpoint(folderBreakpoints(get()), path, line, edit), path),
    setBreakpointEnabled: (path: string, line: number, enabled: boolean) =>
      change(
        folderBreakpoints(get()).map((bp) =>
          bp.path === path && bp.line === line ? { ...bp, enabled } : bp,
        ),
        path,
      ),
    removeBreakpoint: (path: string, line: number) =>
      change(
        folderBreakpoints(get()).filter((bp) => !(bp.path === path && bp.line === line)),
        path,
      ),
    /** The editor's decorations moved with an edit: old line → new line. */
    moveBreakpoints: (path: string, lines: ReadonlyMap<number, number>) => {
      const before = folderBreakpoints(get());
      const after = moveBreakpoints(before, path, lines);
      if (after !== before) setFolderBreakpoints(after);
    },
    setExceptionFilter: (filter: string, on: boolean) => {
      const enabled = get().debugExceptionEnabled.filter((f) => f !== filter);
      if (on) enabled.push(filter);
      set({ debugExceptionEnabled: enabled });
      for (const session of sessions()) void session.setExceptionFilters(enabled);
    },
  };
}
