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

const OWN_SOURCE_FOLDER = /(?:^|[\\/])Veltrane-Studio(?:[\\/]|$)/i;

/** True when the open folder's path has a component named Veltrane-Studio, in any letter case. */
export function isOwnSourceFolder(root: string | null): boolean {
  return root !== null && OWN_SOURCE_FOLDER.test(root);
}

type DevtoolsSlice = Slice<DevtoolsState & TerminalState & Pick<ExplorerState, "root">>;

export function devtoolsActions(store: DevtoolsSlice, services: WorkbenchServices) {
  const get = store.getState;
  const set = store.setState;
  const append = (text: string) =>
    set((state) => ({ terminalOutput: state.terminalOutput + text }));

  return {
    setDevToolsOpen: (devToolsOpen: boolean) => set({ devToolsOpen }),
    toggleDevTools: () => set((state) => ({ devToolsOpen: !state.devToolsOpen })),

    /**
     * Runs the build command in the open folder through the terminal: its transcript gets the
     * command line, the output and the exit code; its running flag is held meanwhile.
     */
    runBuildCheck: async (command: string) => {
      const { root, commandRunning } = get();
      if (root === null || commandRunning || services.backend.inHost === false) return;
      set({ terminalOpen: true, commandRunning: true });
      append(`\n${root}> ${command}\n`);
      try {
        const output = await services.backend.invoke("run_project_command", { root, command });
        append(`${output.stdout}${output.stderr}\n[exit ${output.code ?? "?"}]\n`);
      } catch (failure) {
        append(`${failure instanceof Error ? failure.message : String(failure)}\n`);
      } finally {
        set({ commandRunning: false });
      }
    },
  };
}
