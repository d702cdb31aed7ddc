import { useStore } from "zustand";
import { activeEditor } from "../editor/activeEditor";
import { hostBackend } from "../services/backend";
import { windowConfirmer } from "../services/dialogs";
import { localStore } from "../services/storage";
import { windowTimers } from "../services/timers";
import {
  createInitialState,
  createWorkbenchStore,
  workbenchActions,
  type WorkbenchState,
} from "../state/workbench";

// The one workbench of the page.
export const store = createWorkbenchStore(createInitialState(localStore));

export const actions = workbenchActions(store, {
  backend: hostBackend,
  confirmer: windowConfirmer,
  timers: windowTimers,
  revealLine: (line) => activeEditor.current?.revealLine(line),
});

export function useWorkbench<T>(selector: (state: WorkbenchState) => T): T {
  return useStore(store, selector);
}
