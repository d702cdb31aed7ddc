import type { Message } from "../i18n/texts";
import type { ExplorerState } from "./explorer";
import {
  editBreakpoint,
  moveBreakpoints,
  toggleBreakpoint,
  type Breakpoint,
  type BreakpointsByFolder,
} from "./breakpoints";
import { launchWithoutConfig, readLaunchFile } from "./debugLaunch";
import {
  DebugSession,
  type DebugTransport,
  type ExceptionFilter,
  type StackFrameRow,
  type VariableRow,
} from "./debugSession";
import { showError, type FrameState } from "./frame";
import { resolveLaunch, type ResolvedLaunch } from "./launchConfig";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import { activeDocument, type TabsState } from "./tabs";

// Run and debug: the breakpoints (per folder, kept across restarts), the configurations, and the
// one debug session: where the program stopped, its threads, frames, variables and watches, and
// the debug console. The session itself speaks the protocol (debugSession.ts).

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
  debugThreadId: number | null;
  debugStopReason: string | null;
  debugThreads: { id: number; name: string }[];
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
    debugThreadId: null,
    debugStopReason: null,
    debugThreads: [],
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

/** The console keeps its last lines only. */
const CONSOLE_LINES_MAX = 2000;

const NO_BREAKPOINTS: Breakpoint[] = [];

/** The breakpoints of the open folder (one unchanging empty list when there are none). */
export function folderBreakpoints(
  state: Pick<DebugState, "debugBreakpoints"> & Pick<ExplorerState, "root">,
): Breakpoint[] {
  return state.debugBreakpoints[state.root ?? ""] ?? NO_BREAKPOINTS;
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

type DebugSlice = Slice<DebugState & TabsState & FrameState & Pick<ExplorerState, "root">>;

export interface DebugDeps {
  openPath(path: string, line?: number): Promise<unknown> | void;
  /** Runs a launch's preLaunchTask: null when it succeeded, else why the launch stops. */
  runTask(label: string): Promise<string | null>;
  /** Runs a program in a terminal tab of its own (the adapter's `runInTerminal`). */
  runInTerminal(
    title: string,
    folder: string | null,
    run: { args: string[]; env?: Record<string, string | null> },
  ): { pid: Promise<number | null> };
}

export function debugTransport(services: WorkbenchServices): DebugTransport {
  return {
    async start(args, handlers) {
      const subscription = await services.streams.openRecord("debug_start", handlers, args);
      return { id: subscription.id, name: subscription.reply.name, end: subscription.end };
    },
    send: (stream, message) =>
      services.backend.invoke("debug_send", {
        stream,
        message: message as unknown as Record<string, unknown>,
      }),
  };
}

export function debugActions(
  store: DebugSlice,
  services: WorkbenchServices,
  deps: DebugDeps,
  transport: DebugTransport = debugTransport(services),
) {
  const set = store.setState;
  const get = store.getState;
  let session: DebugSession | null = null;

  const folder = () => get().root ?? "";
  const setFolderBreakpoints = (list: Breakpoint[]) =>
    set((state) => ({ debugBreakpoints: { ...state.debugBreakpoints, [folder()]: list } }));
  const say = (category: string, text: string) =>
    set((state) => ({
      debugConsole: [...state.debugConsole, { category, text }].slice(-CONSOLE_LINES_MAX),
    }));
  const fail = (failure: unknown) => showError(store, failure);

  const clearStop = () =>
    set({
      debugThreadId: null,
      debugStopReason: null,
      debugFrames: [],
      debugFrameId: null,
      debugScopes: [],
      debugVariables: {},
      debugExpanded: [],
    });

  const loadFrame = async (current: DebugSession, frameId: number) => {
    const scopes = await current.scopes(frameId);
    if (session !== current) return;
    set({ debugFrameId: frameId, debugScopes: scopes, debugVariables: {}, debugExpanded: [] });
    const first = scopes.at(0);
    if (first !== undefined) await expand(first.reference);
    await refreshWatches();
  };

  const expand = async (reference: number) => {
    const current = session;
    if (current === null || reference <= 0) return;
    const rows = await current.variables(reference).catch(() => [] as VariableRow[]);
    if (session !== current) return;
    set((state) => ({
      debugVariables: { ...state.debugVariables, [reference]: rows },
      debugExpanded: state.debugExpanded.includes(reference)
        ? state.debugExpanded
        : [...state.debugExpanded, reference],
    }));
  };

  const refreshWatches = async () => {
    const current = session;
    const rows = get().debugWatches;
    if (current === null || rows.length === 0) return;
    const frameId = get().debugFrameId;
    const values = await Promise.all(
      rows.map((row) =>
        current.evaluate(row.expression, frameId, "watch").then(
          (result) => ({ ...row, value: result.result, error: false }),
          (error: unknown) => ({
            ...row,
            value: error instanceof Error ? error.message : String(error),
            error: true,
          }),
        ),
      ),
    );
    if (session === current) set({ debugWatches: values });
  };

  const onStopped = async (current: DebugSession, threadId: number, reason: string) => {
    set({ debugPhase: "stopped", debugThreadId: threadId, debugStopReason: reason });
    try {
      const [threads, frames] = await Promise.all([
        current.threads(),
        current.stackTrace(threadId),
      ]);
      if (session !== current) return;
      set({ debugThreads: threads, debugFrames: frames });
      const top = frames.at(0);
      if (top === undefined) return;
      if (top.path !== null) void deps.openPath(top.path, top.line);
      await loadFrame(current, top.id);
    } catch (error) {
      if (session === current) fail(error);
    }
  };

  const begin = async (launch: ResolvedLaunch, keepConsole = false) => {
    if (session !== null) await session.stop();
    const root = folder();
    set((state) => ({
      debugPhase: "starting",
      debugName: launch.name,
      debugConsole: keepConsole ? state.debugConsole : [],
      debugConsoleOpen: true,
      debugThreads: [],
      debugExceptionFilters: [],
    }));
    clearStop();
    const current: DebugSession = new DebugSession(
      transport,
      launch,
      root === "" ? "/" : root,
      {
        stopped: (threadId, reason) => void onStopped(current, threadId, reason),
        continued: () => {
          if (session !== current) return;
          set({ debugPhase: "running" });
          clearStop();
        },
        output: (category, text) => say(category, text),
        runInTerminal: async (request) => {
          const handle = deps.runInTerminal(request.title ?? launch.name, request.cwd, {
            args: request.args,
            env: request.env,
          });
          return handle.pid;
        },
        verified: (path, flags) => {
          const list = folderBreakpoints(get());
          let index = 0;
          setFolderBreakpoints(
            list.map((bp) =>
              bp.path === path && bp.enabled ? { ...bp, verified: flags[index++] ?? false } : bp,
            ),
          );
        },
        exceptionFilters: (filters) => {
          if (session !== current) return;
          set({
            debugExceptionFilters: filters,
            debugExceptionEnabled: filters.filter((f) => f.default).map((f) => f.filter),
          });
        },
        ended: (error) => {
          if (session !== current) return;
          session = null;
          set({ debugPhase: "idle", debugName: null, debugThreads: [] });
          clearStop();
          setFolderBreakpoints(folderBreakpoints(get()).map(({ verified: _v, ...bp }) => bp));
          if (error !== null) {
            say("error", `${error}\n`);
            fail(error);
          }
        },
      },
      services.timers,
    );
    session = current;
    try {
      await current.start(
        () => folderBreakpoints(get()),
        () => get().debugExceptionEnabled,
      );
      if (session === current && get().debugPhase === "starting") set({ debugPhase: "running" });
    } catch (error) {
      if (session === current || session === null) {
        session = null;
        set({ debugPhase: "idle", debugName: null });
      }
      say("error", `${error instanceof Error ? error.message : String(error)}\n`);
      fail(error);
    }
  };

  /** The launch F5 starts: the chosen configuration, else the active file. */
  const chooseLaunch = async (): Promise<ResolvedLaunch | null> => {
    const root = get().root;
    const doc = activeDocument(get());
    const file = doc?.path ?? null;
    if (root !== null) {
      const parsed = await readLaunchFile(services.backend, root);
      set({ debugConfigs: parsed.configurations.map((c) => c.name) });
      if (parsed.problems.length > 0) fail(parsed.problems.join("\n"));
      const index = get().debugConfigIndex;
      const config = parsed.configurations[index >= 0 ? index : 0];
      if (config !== undefined && index !== -2) {
        const resolved = resolveLaunch(config, {
          workspaceFolder: root,
          file,
          env: {},
        });
        if ("error" in resolved) {
          fail(resolved.error);
          return null;
        }
        return resolved;
      }
    }
    const chosen = launchWithoutConfig({
      folder: root ?? (file === null ? "/" : file.slice(0, file.lastIndexOf("/")) || "/"),
      file,
      program: get().debugPrograms[root ?? ""] ?? null,
      askProgram: (suggestion) =>
        services.prompter.prompt(services.text("debug.askProgram"), suggestion),
    });
    if ("problem" in chosen) {
      if (chosen.problem !== null) set({ notice: { key: chosen.problem } as Message });
      return null;
    }
    if (chosen.remember !== null) {
      const remembered = chosen.remember;
      set((state) => ({ debugPrograms: { ...state.debugPrograms, [root ?? ""]: remembered } }));
    }
    return chosen.launch;
  };

  const threadStep = (command: string) => async () => {
    const current = session;
    const threadId = get().debugThreadId ?? get().debugThreads.at(0)?.id ?? null;
    if (current === null || threadId === null) return;
    const reason = get().debugStopReason ?? "step";
    // The program runs from now: the `stopped` that ends the step may come in the same batch as
    // the answer to this request, and must not be cleared after it.
    if (command !== "pause") {
      set({ debugPhase: "running" });
      clearStop();
    }
    try {
      await current.request(command, { threadId });
    } catch (error) {
      fail(error);
      // It did not move: show where it still is.
      if (command !== "pause" && session === current) await onStopped(current, threadId, reason);
    }
  };

  return {
    /** F5: continues a stopped program, or starts debugging. */
    startOrContinue: async () => {
      if (session !== null && get().debugPhase === "stopped") return threadStep("continue")();
      if (session !== null) return;
      const launch = await chooseLaunch();
      if (launch === null) return;
      const root = get().root;
      if (launch.preLaunchTask !== null && root !== null) {
        set({ debugConsole: [], debugConsoleOpen: true, debugPhase: "starting" });
        say("console", `> ${launch.preLaunchTask}\n`);
        const failure = await deps.runTask(launch.preLaunchTask);
        if (failure !== null) {
          set({ debugPhase: "idle" });
          say("error", `${failure}\n`);
          return fail(failure);
        }
      }
      await begin(launch, launch.preLaunchTask !== null);
    },
    /** Starts a resolved launch (a test, or a configuration chosen in the view). */
    startLaunch: (launch: ResolvedLaunch) => begin(launch),
    stepOver: threadStep("next"),
    stepIn: threadStep("stepIn"),
    stepOut: threadStep("stepOut"),
    pause: threadStep("pause"),
    stop: async () => {
      await session?.stop();
    },
    restart: async () => {
      const current = session;
      if (current === null) return;
      const launch = current.launch;
      await current.stop();
      await begin(launch);
    },
    chooseConfig: (index: number) => set({ debugConfigIndex: index }),
    /** Reads launch.json's configuration names for the view. */
    loadConfigs: async () => {
      const root = get().root;
      if (root === null) return set({ debugConfigs: [] });
      const parsed = await readLaunchFile(services.backend, root);
      set({ debugConfigs: parsed.configurations.map((c) => c.name) });
    },

    toggleBreakpoint: (path: string, line: number) => {
      const list = toggleBreakpoint(folderBreakpoints(get()), path, line);
      setFolderBreakpoints(list);
      void session?.sendBreakpoints(list, path);
    },
    /** F9: a breakpoint at the shown editor's cursor line, or none there any more. */
    toggleBreakpointAtCursor: () => {
      const handle = services.editor();
      const doc = activeDocument(get());
      if (handle === null || doc?.path == null || handle.documentId !== doc.id) return;
      const list = toggleBreakpoint(folderBreakpoints(get()), doc.path, handle.cursorLine());
      setFolderBreakpoints(list);
      void session?.sendBreakpoints(list, doc.path);
    },
    editBreakpoint: (
      path: string,
      line: number,
      change: Pick<Breakpoint, "condition" | "hitCondition" | "logMessage">,
    ) => {
      const list = editBreakpoint(folderBreakpoints(get()), path, line, change);
      setFolderBreakpoints(list);
      void session?.sendBreakpoints(list, path);
    },
    setBreakpointEnabled: (path: string, line: number, enabled: boolean) => {
      const list = folderBreakpoints(get()).map((bp) =>
        bp.path === path && bp.line === line ? { ...bp, enabled } : bp,
      );
      setFolderBreakpoints(list);
      void session?.sendBreakpoints(list, path);
    },
    removeBreakpoint: (path: string, line: number) => {
      const list = folderBreakpoints(get()).filter((bp) => !(bp.path === path && bp.line === line));
      setFolderBreakpoints(list);
      void session?.sendBreakpoints(list, path);
    },
    /** The editor's decorations moved with an edit: old line → new line. */
    moveBreakpoints: (path: string, lines: ReadonlyMap<number, number>) => {
      const before = folderBreakpoints(get());
      const after = moveBreakpoints(before, path, lines);
      if (after !== before) setFolderBreakpoints(after);
    },
    setExceptionFilter: (filter: string, on: boolean) => {
      const enabled = get().debugExceptionEnabled.filter((f) => f !== filter);
      if (on) enabled.push(filter);
      set({ debugExceptionEnabled: enabled });
      void session?.setExceptionFilters(enabled);
    },

    selectFrame: async (frameId: number) => {
      const current = session;
      const frame = get().debugFrames.find((f) => f.id === frameId);
      if (current === null || frame === undefined) return;
      if (frame.path !== null) void deps.openPath(frame.path, frame.line);
      await loadFrame(current, frameId).catch(fail);
    },
    expandVariable: expand,
    collapseVariable: (reference: number) =>
      set((state) => ({ debugExpanded: state.debugExpanded.filter((r) => r !== reference) })),

    addWatch: async (expression: string) => {
      if (expression.trim() === "") return;
      set((state) => ({
        debugWatches: [
          ...state.debugWatches,
          { expression: expression.trim(), value: null, error: false },
        ],
      }));
      await refreshWatches();
    },
    removeWatch: (index: number) =>
      set((state) => ({ debugWatches: state.debugWatches.filter((_, i) => i !== index) })),

    /** The console's input: evaluated in the selected frame; the answer follows in the console. */
    evaluate: async (expression: string) => {
      if (expression.trim() === "") return;
      say("input", `> ${expression}\n`);
      const current = session;
      if (current === null) return say("error", `${services.text("debug.noSession")}\n`);
      try {
        const result = await current.evaluate(expression, get().debugFrameId, "repl");
        say("result", `${result.result}\n`);
      } catch (error) {
        say("error", `${error instanceof Error ? error.message : String(error)}\n`);
      }
    },
    /** A name's value while stopped (the editor's hover), or null. */
    hoverValue: async (expression: string): Promise<string | null> => {
      const current = session;
      if (current === null || get().debugPhase !== "stopped") return null;
      try {
        return (await current.evaluate(expression, get().debugFrameId, "hover")).result;
      } catch {
        return null;
      }
    },
    toggleConsole: () => set((state) => ({ debugConsoleOpen: !state.debugConsoleOpen })),
    clearConsole: () => set({ debugConsole: [] }),
  };
}
