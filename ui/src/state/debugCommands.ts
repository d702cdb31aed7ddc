import type { Message } from "../i18n/texts";
import type { KeyPress } from "./keyPress";
import { activeDocument } from "./tabs";
import type { WorkbenchActions, WorkbenchState } from "./workbench";

// Run and debug's user actions and their keys: F5 continue or start, F10 step over, F11 into,
// Shift+F11 out, Ctrl+Shift+F5 restart, Shift+F5 stop, F9 a breakpoint at the cursor's line.

export const DEBUG_COMMAND_IDS = [
  "debugStart",
  "debugStepOver",
  "debugStepIn",
  "debugStepOut",
  "debugRestart",
  "debugStop",
  "debugPause",
  "debugToggleBreakpoint",
  "debugView",
] as const;

export type DebugCommandId = (typeof DEBUG_COMMAND_IDS)[number];

/** The debug command of a function key, or null. */
export function debugShortcut(press: KeyPress): DebugCommandId | null {
  if (press.altKey || press.metaKey) return null;
  const { ctrlKey: ctrl, shiftKey: shift } = press;
  switch (press.key) {
    case "F5":
      if (ctrl && shift) return "debugRestart";
      if (ctrl) return null;
      return shift ? "debugStop" : "debugStart";
    case "F9":
      return ctrl || shift ? null : "debugToggleBreakpoint";
    case "F10":
      return ctrl || shift ? null : "debugStepOver";
    case "F11":
      if (ctrl) return null;
      return shift ? "debugStepOut" : "debugStepIn";
  }
  return null;
}

interface DebugCommand {
  id: DebugCommandId;
  label: Message;
  hint: string;
  run(): void;
  enabled?(state: WorkbenchState): boolean;
}

export function debugCommands(actions: WorkbenchActions): DebugCommand[] {
  const running = (state: WorkbenchState) => state.debugPhase !== "idle";
  const stopped = (state: WorkbenchState) => state.debugPhase === "stopped";
  return [
    {
      id: "debugStart",
      label: { key: "debug.start" },
      hint: "F5",
      run: () => void actions.debug.startOrContinue(),
    },
    {
      id: "debugStepOver",
      label: { key: "debug.stepOver" },
      hint: "F10",
      run: () => void actions.debug.stepOver(),
      enabled: stopped,
    },
    {
      id: "debugStepIn",
      label: { key: "debug.stepIn" },
      hint: "F11",
      run: () => void actions.debug.stepIn(),
      enabled: stopped,
    },
    {
      id: "debugStepOut",
      label: { key: "debug.stepOut" },
      hint: "Shift+F11",
      run: () => void actions.debug.stepOut(),
      enabled: stopped,
    },
    {
      id: "debugRestart",
      label: { key: "debug.restart" },
      hint: "Ctrl+Shift+F5",
      run: () => void actions.debug.restart(),
      enabled: running,
    },
    {
      id: "debugStop",
      label: { key: "debug.stop" },
      hint: "Shift+F5",
      run: () => void actions.debug.stop(),
      enabled: running,
    },
    {
      id: "debugPause",
      label: { key: "debug.pause" },
      hint: "",
      run: () => void actions.debug.pause(),
      enabled: (state) => state.debugPhase === "running",
    },
    {
      id: "debugToggleBreakpoint",
      label: { key: "debug.toggleBreakpoint" },
      hint: "F9",
      run: actions.debug.toggleBreakpointAtCursor,
      enabled: (state) => activeDocument(state)?.path != null,
    },
    {
      id: "debugView",
      label: { key: "debug.view" },
      hint: "Ctrl+Shift+D",
      run: () => actions.frame.showView("debug"),
    },
  ];
}
