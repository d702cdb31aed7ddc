import type { ProgramTerminalEvent } from "../services/records";
import type { Subscription } from "../services/streams";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import type { ShellTab, TerminalState } from "./terminal";

// Programs run in tabs of the terminal panel (tasks, a debugged program an adapter asks for): one
// terminal stream each, started here so that whoever asked learns the process id, the output and
// the exit code; the panel's view draws the same output and types into it.

/** What a tab runs: the program (found on PATH) and its arguments, variables set on top. */
export interface TerminalRun {
  args: string[];
  env?: Record<string, string | null>;
}

export interface ProgramOutcome {
  /** The exit code; null when it was stopped or could not start. */
  code: number | null;
  /** Why it could not start or run, else null. */
  error: string | null;
  /** What it printed, as text (its last bytes only when it printed very much). */
  output: string;
}

export interface ProgramHandle {
  key: number;
  /** Its process id once it has started; null when it could not start. */
  pid: Promise<number | null>;
  done: Promise<ProgramOutcome>;
}

/** How much of a program's output is kept for its matchers and for a view drawn later. */
export const PROGRAM_OUTPUT_LIMIT = 2 * 1024 * 1024;

/** The size a program's terminal starts with; the view fits it to the panel. */
const START_SIZE = { columns: "120", rows: "30" };

function decodeBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

interface Running {
  output: string;
  decoder: TextDecoder;
  subscription: Subscription | null;
  stopAsked: boolean;
  listeners: Set<(text: string) => void>;
  setPid(pid: number | null): void;
  finish(outcome: Omit<ProgramOutcome, "output">): void;
  finished: boolean;
}

type ProgramsSlice = Slice<
  Pick<TerminalState, "shells" | "terminalView" | "nextShellKey" | "terminalOpen">
>;

export function terminalProgramActions(store: ProgramsSlice, services: WorkbenchServices) {
  const running = new Map<number, Running>();

  const setStatus = (key: number, status: ShellTab["status"]) =>
    store.setState((state) => ({
      shells: state.shells.map((shell) => (shell.key === key ? { ...shell, status } : shell)),
    }));

  const append = (entry: Running, text: string) => {
    if (text === "") return;
    entry.output = (entry.output + text).slice(-PROGRAM_OUTPUT_LIMIT);
    for (const listener of entry.listeners) listener(text);
  };

  const onEvent = (key: number, entry: Running, event: ProgramTerminalEvent) => {
    if ("pid" in event) entry.setPid(event.pid);
    else if ("data" in event)
      append(entry, entry.decoder.decode(decodeBase64(event.data), { stream: true }));
    else {
      append(entry, entry.decoder.decode() + `\r\n[exit ${event.exit}]\r\n`);
      entry.finish({ code: event.exit, error: null });
      setStatus(key, { state: "exited", code: event.exit });
    }
  };

  const onEnd = (key: number, entry: Running, error: string | null) => {
    if (entry.finished) return;
    if (error !== null) append(entry, `\r\n${error}\r\n`);
    else if (entry.stopAsked) append(entry, "\r\n[exit ?]\r\n");
    entry.finish({ code: null, error });
    setStatus(key, error === null ? { state: "exited", code: null } : { state: "failed", error });
  };

  return {
    /**
     * Opens a tab named `title` running `run` in `folder` and shows it; resolves with its key,
     * its process id and its end.
     */
    run: (title: string, folder: string | null, run: TerminalRun): ProgramHandle => {
      const key = store.getState().nextShellKey;
      store.setState((state) => ({
        terminalOpen: true,
        shells: [
          ...state.shells,
          {
            key,
            number: Math.max(0, ...state.shells.map((shell) => shell.number)) + 1,
            root: folder,
            title,
            program: true,
            status: { state: "running" },
          },
        ],
        terminalView: key,
        nextShellKey: key + 1,
      }));
      let setPid!: (pid: number | null) => void;
      let finish!: (outcome: ProgramOutcome) => void;
      const pid = new Promise<number | null>((resolve) => (setPid = resolve));
      const done = new Promise<ProgramOutcome>((resolve) => (finish = resolve));
      const entry: Running = {
        output: "",
        decoder: new TextDecoder(),
        subscription: null,
        stopAsked: false,
        listeners: new Set(),
        setPid,
        finished: false,
        finish: (outcome) => {
          if (entry.finished) return;
          entry.finished = true;
          setPid(null);
          finish({ ...outcome, output: entry.output });
        },
      };
      running.set(key, entry);
      services.streams
        .open(
          "terminal_run_start",
          {
            event: (event) => onEvent(key, entry, event),
            end: (error) => onEnd(key, entry, error),
          },
          { root: folder, ...START_SIZE, run },
        )
        .then((subscription) => {
          entry.subscription = subscription;
          if (entry.stopAsked) void subscription.end().catch(() => undefined);
        })
        .catch((failure: unknown) =>
          onEnd(key, entry, failure instanceof Error ? failure.message : String(failure)),
        );
      return { key, pid, done };
    },

    /** Ends a program's run (its whole session); its tab stays with what it printed. */
    stop: async (key: number): Promise<void> => {
      const entry = running.get(key);
      if (entry === undefined || entry.finished) return;
      entry.stopAsked = true;
      await entry.subscription?.end().catch(() => undefined);
    },

    /** Whether tab `key` runs a program that has not ended. */
    isRunning: (key: number): boolean => {
      const entry = running.get(key);
      return entry !== undefined && !entry.finished;
    },

    /**
     * Follows a program's output: `listener` gets what it printed so far at once, then each new
     * piece. Returns the function that stops following.
     */
    follow: (key: number, listener: (text: string) => void): (() => void) => {
      const entry = running.get(key);
      if (entry === undefined) return () => undefined;
      if (entry.output !== "") listener(entry.output);
      entry.listeners.add(listener);
      return () => entry.listeners.delete(listener);
    },

    /** The stream that carries the program's keys and size, once it has started. */
    streamOf: (key: number): string | null => running.get(key)?.subscription?.id ?? null,

    /** The tab was closed: the program ends and is forgotten. */
    forget: (key: number) => {
      const entry = running.get(key);
      if (entry === undefined) return;
      running.delete(key);
      entry.listeners.clear();
      if (!entry.finished) {
        entry.stopAsked = true;
        void entry.subscription?.end().catch(() => undefined);
      }
    },
  };
}

export type TerminalProgramActions = ReturnType<typeof terminalProgramActions>;
