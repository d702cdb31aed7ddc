import type { ExplorerState } from "./explorer";
import { debugBreakpointActions, folderBreakpoints } from "./debugBreakpointActions";
import { debugInspectActions } from "./debugInspect";
import { chooseDebugLaunch, readLaunchFile } from "./debugLaunch";
import {
  otherStopped,
  removeSession,
  requestTarget,
  sessionFamily,
  updateSession,
  type AdapterAddress,
  type DebugSessionRow,
} from "./debugSessions";
import type { DebugState } from "./debugState";
import { DebugSession, type DebugTransport } from "./debugSession";
import { showError, type FrameState } from "./frame";
import type { ResolvedLaunch } from "./launchConfig";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import type { TabsState } from "./tabs";

// Run and debug: the configurations, the session the person started and the child sessions its
// adapter asks for (debugSessions.ts), where a program stopped, the selected session's frames,
// variables and watches, and the debug console. Each session speaks the protocol itself
// (debugSession.ts); breakpoints are debugBreakpointActions.ts.

/** The console keeps its last lines only. */
const CONSOLE_LINES_MAX = 2000;

export { folderBreakpoints };
export {
  initialDebug,
  stoppedPlace,
  type ConsoleLine,
  type DebugPhase,
  type DebugState,
  type WatchRow,
} from "./debugState";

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

/** A running session and its row's id. */
interface Live {
  id: string;
  session: DebugSession;
}

export function debugActions(
  store: DebugSlice,
  services: WorkbenchServices,
  deps: DebugDeps,
  transport: DebugTransport = debugTransport(services),
) {
  const set = store.setState;
  const get = store.getState;
  const live = new Map<string, Live>();
  let started = 0; // row ids
  let rootId: string | null = null;

  const folder = () => get().root ?? "";
  const say = (category: string, text: string) =>
    set((state) => ({
      debugConsole: [...state.debugConsole, { category, text }].slice(-CONSOLE_LINES_MAX),
    }));
  const fail = (failure: unknown) => showError(store, failure);
  const breakpoints = debugBreakpointActions(store, services, () =>
    [...live.values()].map((entry) => entry.session),
  );

  /** The session requests go to: the selected one, else a stopped one, else the first. */
  const target = (): Live | null => {
    const id = requestTarget(get().debugSessions, get().debugSessionId);
    return id === null ? null : (live.get(id) ?? null);
  };
  const shown = (entry: Live) => live.get(entry.id) === entry && target() === entry;
  const setRow = (id: string, change: Parameters<typeof updateSession>[2]) =>
    set((state) => ({ debugSessions: updateSession(state.debugSessions, id, change) }));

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

  const inspect = debugInspectActions(store, services, { target, shown, say });
  const { loadFrame } = inspect;

  /** Shows where a session's thread stopped: selects the session, its frames, the top frame. */
  const showStop = async (current: Live, threadId: number, reason: string) => {
    set({
      debugPhase: "stopped",
      debugSessionId: current.id,
      debugThreadId: threadId,
      debugStopReason: reason,
    });
    try {
      const [threads, frames] = await Promise.all([
        current.session.threads(),
        current.session.stackTrace(threadId),
      ]);
      setRow(current.id, { threads });
      if (!shown(current) || get().debugThreadId !== threadId) return;
      set({ debugFrames: frames });
      const top = frames.at(0);
      if (top === undefined) return;
      if (top.path !== null) void deps.openPath(top.path, top.line);
      await loadFrame(current, top.id);
    } catch (error) {
      if (shown(current)) fail(error);
    }
  };

  const onStopped = (current: Live, threadId: number, reason: string) => {
    if (live.get(current.id) !== current) return;
    setRow(current.id, { stoppedThreadId: threadId });
    void showStop(current, threadId, reason);
  };

  /** The shown session runs again: another stopped one is shown, else the program runs. */
  const runsAgain = (current: Live) => {
    setRow(current.id, { stoppedThreadId: null });
    if (!shown(current)) return;
    clearStop();
    const other = otherStopped(get().debugSessions, current.id);
    const next = other === null ? undefined : live.get(other.id);
    if (other !== null && next !== undefined && other.stoppedThreadId !== null) {
      void showStop(next, other.stoppedThreadId, "pause");
    } else {
      set({ debugPhase: "running" });
    }
  };

  const ended = (current: Live, error: string | null) => {
    if (live.get(current.id) !== current) return;
    const family = sessionFamily(get().debugSessions, current.id);
    const wasShown = shown(current);
    live.delete(current.id);
    set((state) => ({ debugSessions: removeSession(state.debugSessions, current.id) }));
    // Its children end with it.
    for (const id of family) void live.get(id)?.session.stop();
    if (error !== null) {
      say("error", `${error}\n`);
      fail(error);
    }
    if (current.id !== rootId) {
      if (wasShown) runsAgain(current);
      return;
    }
    rootId = null;
    set({ debugPhase: "idle", debugName: null, debugSessionId: null });
    clearStop();
    breakpoints.setFolderBreakpoints(folderBreakpoints(get()).map(({ verified: _v, ...bp }) => bp));
  };

  /** Starts a session: the person's (no parent) or one its adapter asked for. */
  const startSession = async (
    launch: ResolvedLaunch,
    parentId: string | null,
    connect: AdapterAddress | null,
  ): Promise<Live> => {
    const root = folder();
    const id = String(++started);
    const entry: Live = {
      id,
      session: new DebugSession(
        transport,
        launch,
        root === "" ? "/" : root,
        {
          stopped: (threadId, reason) => onStopped(entry, threadId, reason),
          continued: () => runsAgain(entry),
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
            breakpoints.setFolderBreakpoints(
              list.map((bp) =>
                bp.path === path && bp.enabled ? { ...bp, verified: flags[index++] ?? false } : bp,
              ),
            );
          },
          exceptionFilters: (filters) => {
            if (parentId !== null || live.get(id) !== entry) return;
            set({
              debugExceptionFilters: filters,
              debugExceptionEnabled: filters.filter((f) => f.default).map((f) => f.filter),
            });
          },
          startChild: async (child) => {
            if (live.get(id) !== entry) throw new Error("The debug session has ended");
            try {
              await startSession(child.launch, id, child.connect);
            } catch (error) {
              say("error", `${error instanceof Error ? error.message : String(error)}\n`);
              throw error;
            }
          },
          ended: (error) => ended(entry, error),
        },
        services.timers,
        connect,
      ),
    };
    live.set(id, entry);
    if (parentId === null) rootId = id;
    const row: DebugSessionRow = {
      id,
      parentId,
      name: launch.name,
      threads: [],
      stoppedThreadId: null,
    };
    set((state) => ({ debugSessions: [...state.debugSessions, row] }));
    try {
      await entry.session.start(
        () => folderBreakpoints(get()),
        () => get().debugExceptionEnabled,
      );
    } catch (error) {
      if (live.get(id) === entry) ended(entry, null);
      throw error;
    }
    return entry;
  };

  const begin = async (launch: ResolvedLaunch, keepConsole = false) => {
    await stopAll();
    set((state) => ({
      debugPhase: "starting",
      debugName: launch.name,
      debugConsole: keepConsole ? state.debugConsole : [],
      debugConsoleOpen: true,
      debugSessions: [],
      debugSessionId: null,
      debugExceptionFilters: [],
    }));
    clearStop();
    try {
      const entry = await startSession(launch, null, null);
      if (live.get(entry.id) === entry && get().debugPhase === "starting") {
        set({ debugPhase: "running" });
      }
    } catch (error) {
      if (rootId === null) set({ debugPhase: "idle", debugName: null });
      say("error", `${error instanceof Error ? error.message : String(error)}\n`);
      fail(error);
    }
  };

  /** Ends the started session and its children (children first). */
  const stopAll = async () => {
    if (rootId === null) return;
    const order = sessionFamily(get().debugSessions, rootId);
    const children = order.slice(0, -1);
    await Promise.all(children.map((id) => live.get(id)?.session.stop()));
    const root = rootId === null ? undefined : live.get(rootId);
    await root?.session.stop();
  };
  const chooseLaunch = () => chooseDebugLaunch(store, services);

  /** A step, continue or pause of the selected thread, sent to the session it belongs to. */
  const threadStep = (command: string) => async () => {
    const current = target();
    const threadId =
      get().debugThreadId ??
      get()
        .debugSessions.find((row) => row.id === current?.id)
        ?.threads.at(0)?.id ??
      null;
    if (current === null || threadId === null) return;
    const reason = get().debugStopReason ?? "step";
    // The program runs from now: the `stopped` that ends the step may come in the same batch as
    // the answer to this request, and must not be cleared after it.
    if (command !== "pause") runsAgain(current);
    try {
      await current.session.request(command, { threadId });
    } catch (error) {
      fail(error);
      // It did not move: show where it still is.
      if (command !== "pause" && live.get(current.id) === current) {
        onStopped(current, threadId, reason);
      }
    }
  };

  return {
    /** F5: continues a stopped program, or starts debugging. */
    startOrContinue: async () => {
      if (rootId !== null && get().debugPhase === "stopped") return threadStep("continue")();
      if (rootId !== null) return;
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
    /** Ends the program: the started session and every child session. */
    stop: stopAll,
    restart: async () => {
      const root = rootId === null ? undefined : live.get(rootId);
      if (root === undefined) return;
      await begin(root.session.launch);
    },
    chooseConfig: (index: number) => set({ debugConfigIndex: index }),
    /** Reads launch.json's configuration names for the view. */
    loadConfigs: async () => {
      const root = get().root;
      if (root === null) return set({ debugConfigs: [] });
      const parsed = await readLaunchFile(services.backend, root);
      set({ debugConfigs: parsed.configurations.map((c) => c.name) });
    },

    toggleBreakpoint: breakpoints.toggleBreakpoint,
    toggleBreakpointAtCursor: breakpoints.toggleBreakpointAtCursor,
    editBreakpoint: breakpoints.editBreakpoint,
    setBreakpointEnabled: breakpoints.setBreakpointEnabled,
    removeBreakpoint: breakpoints.removeBreakpoint,
    moveBreakpoints: breakpoints.moveBreakpoints,
    setExceptionFilter: breakpoints.setExceptionFilter,

    /** A thread in the call stack: its session is selected and, when stopped, its frames shown. */
    selectThread: async (sessionId: string, threadId: number) => {
      const entry = live.get(sessionId);
      const row = get().debugSessions.find((r) => r.id === sessionId);
      if (entry === undefined || row === undefined) return;
      if (row.stoppedThreadId === null) {
        set({ debugSessionId: sessionId, debugThreadId: threadId });
        return;
      }
      await showStop(entry, threadId, get().debugStopReason ?? "pause");
    },
    selectFrame: async (frameId: number) => {
      const current = target();
      const frame = get().debugFrames.find((f) => f.id === frameId);
      if (current === null || frame === undefined) return;
      if (frame.path !== null) void deps.openPath(frame.path, frame.line);
      await loadFrame(current, frameId).catch(fail);
    },
    expandVariable: inspect.expandVariable,
    collapseVariable: inspect.collapseVariable,
    addWatch: inspect.addWatch,
    removeWatch: inspect.removeWatch,
    evaluate: inspect.evaluate,
    hoverValue: inspect.hoverValue,
    toggleConsole: () => set((state) => ({ debugConsoleOpen: !state.debugConsoleOpen })),
    clearConsole: () => set({ debugConsole: [] }),
  };
}
