import type { ExplorerState } from "./explorer";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import type { TerminalState } from "./terminal";

// The developer tools panel: the build check of the program's own source folder.

export interface DevtoolsState {
  devToolsOpen: boolean;
}

export function initialDevtools(): DevtoolsState {
  return { devToolsOpen: false };
}

type DevtoolsSlice = Slice<DevtoolsState & TerminalState & Pick<ExplorerState, "root">>;

export function devtoolsActions(store: DevtoolsSlice, services: WorkbenchServices) {
  const get = store.getState;
  const set = store.setState;

  return {
    setDevToolsOpen: (devToolsOpen: boolean) => set({ devToolsOpen }),
    toggleDevTools: () => set((state) => ({ devToolsOpen: !state.devToolsOpen })),

    /**
     * Runs the build command in the open folder through the terminal's `run` (its transcript and
     * running flag), with the terminal shown. Nothing happens without a folder, while a command
     * runs, or outside the program's window.
     */
    runBuildCheck: async (command: string, run: (command: string) => Promise<void>) => {
      const { root, commandRunning } = get();
      if (root === null || commandRunning || services.backend.inHost === false) return;
      set({ terminalOpen: true });
      await run(command);
    },
  };
}
