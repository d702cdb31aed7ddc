import type { ExplorerState } from "./explorer";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The terminal panel: one-off shell commands in the open folder, and interactive shells beside
// them, each in a tab of its own.

/** An interactive shell's tab. The shell itself (its terminal and stream) lives in the view. */
export interface ShellTab {
  key: number;
  /** Numbered in the order shells were opened: 1, 2, … */
  number: number;
  /** The folder it started in; null: the home folder. */
  root: string | null;
  /** A program's tab (a task, a debugged program): its name, in the place of "Shell n". */
  title?: string;
  /** The tab shows one program run by `terminalPrograms` rather than a shell of its own. */
  program?: boolean;
  /** Running until it ends: the shell's exit code, or why it could not start. */
  status:
    | { state: "running" }
    | { state: "exited"; code: number | null }
    | { state: "failed"; error: string };
}

/** What the panel shows: the command line and its transcript, or one shell. */
export type TerminalView = "commands" | number;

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
  /** Interactive shells, in the order they were opened. */
  shells: ShellTab[];
  terminalView: TerminalView;
  nextShellKey: number;
  /** The preference: opening the panel with no shell running starts one. */
  terminalShell: boolean;
  /** The person showed the command line's tab in this session: opening the panel shows it. */
  commandLineChosen: boolean;
}

/** How many distinct commands the history keeps. */
export const HISTORY_LIMIT = 50;

export function initialTerminal(banner: string, terminalShell = false): TerminalState {
  return {
    terminalShell,
    commandLineChosen: false,
    terminalOpen: false,
    terminalInput: "",
    terminalOutput: banner + "\n",
    commandHistory: [],
    historyIndex: -1,
    commandRunning: false,
    shells: [],
    terminalView: "commands",
    nextShellKey: 1,
  };
}

/**
 * What opening the panel shows: the tab last used while it is still there ("keep"), or a new
 * shell when none is and the preference asks for one, unless the person chose the command line.
 */
export function viewOnOpening(
  state: Pick<TerminalState, "terminalView" | "shells" | "terminalShell" | "commandLineChosen">,
): "keep" | "newShell" {
  if (state.shells.some((shell) => shell.key === state.terminalView)) return "keep";
  const running = state.shells.some((shell) => shell.status.state === "running");
  if (state.terminalShell && !state.commandLineChosen && !running) return "newShell";
  return "keep";
}

/** The exit line of a finished command; "?" when the process gave no code. */
export function exitLine(code: number | null | undefined): string {
  return "\n[exit " + (code === null || code === undefined ? "?" : String(code)) + "]\n";
}

/** The history with `command` at its head, an equal entry further down removed, cut to the limit. */
export function withCommand(history: string[], command: string): string[] {
  return [command, ...history.filter((entry) => entry !== command)].slice(0, HISTORY_LIMIT);
}

type TerminalSlice = Slice<TerminalState & Pick<ExplorerState, "root">>;

export function terminalActions(store: TerminalSlice, services: WorkbenchServices) {
  const get = store.getState;
  const set = store.setState;
  const append = (text: string) =>
    set((state) => ({ terminalOutput: state.terminalOutput + text }));

  const actions = {
    setTerminalOpen: (open: boolean) => {
      if (open && !get().terminalOpen && viewOnOpening(get()) === "newShell") actions.openShell();
      else set({ terminalOpen: open });
    },
    toggleTerminal: () => actions.setTerminalOpen(!get().terminalOpen),
    setTerminalShell: (terminalShell: boolean) => set({ terminalShell }),
    setTerminalInput: (text: string) => set({ terminalInput: text }),
    clearTerminal: () => set({ terminalOutput: "" }),

    /**
     * Runs one command line in the open folder (or the home folder) and appends its prompt line,
     * its standard output, its standard error and its exit line to the transcript. Nothing
     * happens while another command runs or for a blank line. The history and the input are left
     * alone: the build check of the developer tools runs its command through this too.
     */
    runCommand: async (command: string): Promise<void> => {
      const line = command.trim();
      if (line === "" || get().commandRunning) return;
      const root = get().root;
      set({ commandRunning: true });
      const promptWord = services.text("terminal.homePrompt");
      append("\n" + (root ?? promptWord) + "> " + line + "\n");
      try {
        const result = await services.backend.invoke("run_project_command", {
          root,
          command: line,
        });
        append(result.stdout + result.stderr + exitLine(result.code));
      } catch (failure) {
        append((failure instanceof Error ? failure.message : String(failure)) + "\n");
      } finally {
        set({ commandRunning: false });
      }
    },

    /** Runs the input line: it goes into the history and the input is emptied. */
    runInput: async (): Promise<void> => {
      const command = get().terminalInput.trim();
      if (command === "" || get().commandRunning) return;
      set((state) => ({
        terminalInput: "",
        commandHistory: withCommand(state.commandHistory, command),
        historyIndex: -1,
      }));
      await actions.runCommand(command);
    },

    /** Ends the running command; its output so far and "[exit ?]" follow in the transcript. */
    stopCommand: async (): Promise<void> => {
      if (!get().commandRunning) return;
      try {
        await services.backend.invoke("stop_project_command");
      } catch (failure) {
        append((failure instanceof Error ? failure.message : String(failure)) + "\n");
      }
    },

    /** Opens a new interactive shell in the open folder and shows it; its key. */
    openShell: (): number => {
      const key = get().nextShellKey;
      set((state) => ({
        terminalOpen: true,
        shells: [
          ...state.shells,
          {
            key,
            number: Math.max(0, ...state.shells.map((shell) => shell.number)) + 1,
            root: state.root,
            status: { state: "running" },
          },
        ],
        terminalView: key,
        nextShellKey: key + 1,
      }));
      return key;
    },

    /** The person shows a tab; the command line's is then what the panel opens on. */
    showTerminalView: (view: TerminalView) => {
      if (view === "commands") set({ terminalView: view, commandLineChosen: true });
      else if (get().shells.some((shell) => shell.key === view)) {
        set({ terminalView: view, commandLineChosen: false });
      }
    },

    /** Closes a shell's tab (the view ends the shell); the next tab to its left is shown. */
    closeShell: (key: number) => {
      const { shells, terminalView } = get();
      const index = shells.findIndex((shell) => shell.key === key);
      if (index === -1) return;
      const rest = shells.filter((shell) => shell.key !== key);
      const neighbour = rest[Math.min(index, rest.length) - 1] ?? rest[0];
      set({
        shells: rest,
        terminalView: terminalView === key ? (neighbour?.key ?? "commands") : terminalView,
      });
    },

    /** A shell ended by itself, or could not start. Its tab stays with what it printed. */
    shellEnded: (key: number, status: ShellTab["status"]) =>
      set((state) => ({
        shells: state.shells.map((shell) => (shell.key === key ? { ...shell, status } : shell)),
      })),

    /** Arrow Up: one entry older, not beyond the oldest. */
    historyUp: () => {
      const { commandHistory, historyIndex } = get();
      if (commandHistory.length === 0) return;
      const index = Math.min(historyIndex + 1, commandHistory.length - 1);
      set({ historyIndex: index, terminalInput: commandHistory[index] });
    },

    /** Arrow Down: one entry newer; past the newest the input is empty. */
    historyDown: () => {
      const { commandHistory, historyIndex } = get();
      const index = Math.max(historyIndex - 1, -1);
      set({
        historyIndex: index,
        terminalInput: index === -1 ? "" : (commandHistory[index] ?? ""),
      });
    },
  };
  return actions;
}
