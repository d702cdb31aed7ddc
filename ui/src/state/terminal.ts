import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The terminal panel: one-off shell commands in the open folder.

export interface TerminalState {
  terminalOpen: boolean;
  terminalInput: string;
  /** The transcript; it starts with the banner line. */
  terminalOutput: string;
  /** Executed commands, newest first. */
  commandHistory: string[];
  /** Position while browsing the history; -1 when not browsing. */
  historyIndex: number;
  /** A command is running. */
  commandRunning: boolean;
}

export function initialTerminal(banner: string): TerminalState {
  return {
    terminalOpen: false,
    terminalInput: "",
    terminalOutput: banner + "\n",
    commandHistory: [],
    historyIndex: -1,
    commandRunning: false,
  };
}

export function terminalActions(_store: Slice<TerminalState>, _services: WorkbenchServices) {
  return {};
}
