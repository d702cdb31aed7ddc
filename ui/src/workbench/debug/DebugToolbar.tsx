import {
  ArrowDownToDot,
  ArrowUpFromDot,
  Pause,
  Play,
  RotateCcw,
  Redo2,
  Square,
} from "lucide-react";
import { commands } from "../../app/commands";
import { useText, useWorkbench } from "../../app/store";
import type { DebugPhase } from "../../state/debug";
import type { DebugCommandId } from "../../state/debugCommands";
import type { TextKey } from "../../i18n/texts";

// The debug toolbar: continue, step over, into, out, restart, stop and pause.

const BUTTONS: { id: DebugCommandId; label: TextKey; icon: typeof Play }[] = [
  { id: "debugStart", label: "debug.continue", icon: Play },
  { id: "debugPause", label: "debug.pause", icon: Pause },
  { id: "debugStepOver", label: "debug.stepOver", icon: Redo2 },
  { id: "debugStepIn", label: "debug.stepIn", icon: ArrowDownToDot },
  { id: "debugStepOut", label: "debug.stepOut", icon: ArrowUpFromDot },
  { id: "debugRestart", label: "debug.restart", icon: RotateCcw },
  { id: "debugStop", label: "debug.stop", icon: Square },
];

const ENABLED: Record<DebugCommandId, (phase: DebugPhase) => boolean> = {
  debugStart: (phase) => phase === "stopped",
  debugPause: (phase) => phase === "running",
  debugStepOver: (phase) => phase === "stopped",
  debugStepIn: (phase) => phase === "stopped",
  debugStepOut: (phase) => phase === "stopped",
  debugRestart: (phase) => phase !== "idle",
  debugStop: (phase) => phase !== "idle",
  debugToggleBreakpoint: () => true,
  debugView: () => true,
};

export function DebugToolbar() {
  const text = useText();
  const phase = useWorkbench((s) => s.debugPhase);
  if (phase === "idle") return null;
  return (
    <div className="debug-toolbar" role="toolbar" aria-label={text("debug.view")}>
      {BUTTONS.map(({ id, label, icon: Icon }) => {
        const command = commands[id];
        const enabled = ENABLED[id](phase);
        return (
          <button
            type="button"
            key={id}
            className="debug-tool"
            data-command={id}
            title={text(label)}
            aria-label={text(label)}
            disabled={!enabled}
            onClick={command.run}
          >
            <Icon size={15} aria-hidden />
          </button>
        );
      })}
    </div>
  );
}
