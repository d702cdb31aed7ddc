import { useEffect } from "react";
import { commands } from "../../app/commands";
import { TASK_MARKER_OWNER } from "../../state/taskMarkers";
import { actions, store } from "../../app/store";
import { activeEditor } from "../../services/activeEditor";
import { windowTimers } from "../../services/timers";
import { shortcutFor } from "../../state/shortcuts";
import { startDiagnosticsPoll, type PageVisibility } from "../../state/statusbar";

const pageVisibility: PageVisibility = {
  visible: () => document.visibilityState === "visible",
  watch: (listener) => {
    document.addEventListener("visibilitychange", listener);
    return () => document.removeEventListener("visibilitychange", listener);
  },
};

/**
 * Runs a shortcut's command before the editor and the inputs see the key. While a view opened by
 * a command is still on its way, the keys typed for its input are kept for it instead.
 */
function onKeyDown(event: KeyboardEvent) {
  const inShell = event.target instanceof Element && event.target.closest(".shell-view") !== null;
  const shortcut = shortcutFor(event, store.getState().paletteMode !== null, inShell);
  if (shortcut === null) {
    if (!inShell && actions.typeAhead.keepKey(event)) {
      event.preventDefault();
      event.stopPropagation();
    }
    return;
  }
  event.preventDefault();
  if (shortcut.exclusive) event.stopPropagation();
  if (shortcut.action === "closePalette") actions.palette.closePalette();
  else commands[shortcut.action].run();
}

/** The window's key handler and the editor diagnostics poll; the frame mounts it once. */
export function useShortcutsAndDiagnostics(): void {
  useEffect(() => {
    window.addEventListener("keydown", onKeyDown, { capture: true });
    window.addEventListener("mousedown", actions.typeAhead.dropKeys, { capture: true });
    const stopPoll = startDiagnosticsPoll(
      windowTimers,
      pageVisibility,
      // The tasks' findings have their own list beside these.
      () =>
        activeEditor.current?.markers().filter((marker) => marker.owner !== TASK_MARKER_OWNER) ??
        null,
      actions.statusbar.takeMarkers,
    );
    return () => {
      window.removeEventListener("keydown", onKeyDown, { capture: true });
      window.removeEventListener("mousedown", actions.typeAhead.dropKeys, { capture: true });
      stopPoll();
    };
  }, []);
}
