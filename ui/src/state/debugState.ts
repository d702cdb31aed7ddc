import type { BreakpointsByFolder } from "./breakpoints";
import type { DebugSessionRow } from "./debugSessions";
import type { ExceptionFilter, StackFrameRow, VariableRow } from "./debugSession";

// Run and debug's fields and their first values, and what the editor draws from them.

export type DebugPhase = "idle" | "starting" | "running" | "stopped";

export interface ConsoleLine {
  /** stdout, stderr, console (the adapter's own words), input (what the person evaluated), error */
  category: string;
  text: string;
}

export interface WatchRow {
  expression: string;
  value: string | null;
  error: boolean;
}

export interface DebugState {
  debugBreakpoints: BreakpointsByFolder;
  debugPrograms: Record<string, string>;
  debugPhase: DebugPhase;
  /** The configuration's name while a session runs. */
  debugName: string | null;
  /** launch.json's configuration names; the chosen one by index, -1: without configuration. */
  debugConfigs: string[];
  debugConfigIndex: number;
  /** The sessions, the started one first; the selected one (whose thread and frame are shown). */
  debugSessions: DebugSessionRow[];
  debugSessionId: string | null;
  debugThreadId: number | null;
  debugStopReason: string | null;
  debugFrames: StackFrameRow[];
  debugFrameId: number | null;
  debugScopes: { name: string; reference: number }[];
  /** Children fetched so far, by variables reference. */
  debugVariables: Record<number, VariableRow[]>;
  debugExpanded: number[];
  debugWatches: WatchRow[];
  debugConsole: ConsoleLine[];
  debugConsoleOpen: boolean;
  debugExceptionFilters: ExceptionFilter[];
  debugExceptionEnabled: string[];
}

type StoredDebug = Pick<DebugState, "debugBreakpoints" | "debugPrograms">;

export function initialDebug(stored: StoredDebug): DebugState {
  return {
    debugBreakpoints: stored.debugBreakpoints,
    debugPrograms: stored.debugPrograms,
    debugPhase: "idle",
    debugName: null,
    debugConfigs: [],
    debugConfigIndex: -1,
    debugSessions: [],
    debugSessionId: null,
    debugThreadId: null,
    debugStopReason: null,
    debugFrames: [],
    debugFrameId: null,
    debugScopes: [],
    debugVariables: {},
    debugExpanded: [],
    debugWatches: [],
    debugConsole: [],
    debugConsoleOpen: false,
    debugExceptionFilters: [],
    debugExceptionEnabled: [],
  };
}

/** The top frame's place when stopped: the line the editor highlights. */
export function stoppedPlace(
  state: Pick<DebugState, "debugPhase" | "debugFrames" | "debugFrameId">,
): { path: string; line: number; top: boolean } | null {
  if (state.debugPhase !== "stopped") return null;
  const frame =
    state.debugFrames.find((f) => f.id === state.debugFrameId) ?? state.debugFrames.at(0);
  if (frame === undefined || frame.path === null) return null;
  return { path: frame.path, line: frame.line, top: frame === state.debugFrames[0] };
}
