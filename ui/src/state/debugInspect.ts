import type { DebugState } from "./debugState";
import type { DebugSession, VariableRow } from "./debugSession";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// What the person reads of a stopped program: the selected frame's scopes and variables
// (expanded on demand), the watch expressions, the console's evaluations and the editor's hover
// values, all asked of the session the selected frame belongs to.

type InspectSlice = Slice<
  Pick<
    DebugState,
    | "debugPhase"
    | "debugFrameId"
    | "debugScopes"
    | "debugVariables"
    | "debugExpanded"
    | "debugWatches"
  >
>;

export function debugInspectActions<T extends { session: DebugSession }>(
  store: InspectSlice,
  services: WorkbenchServices,
  session: {
    /** The session requests go to, or null. */
    target(): T | null;
    /** Whether what `current` answered is still what the view shows. */
    shown(current: T): boolean;
    say(category: string, text: string): void;
  },
) {
  const set = store.setState;
  const get = store.getState;
  const { target, shown, say } = session;

  const loadFrame = async (current: T, frameId: number) => {
    const scopes = await current.session.scopes(frameId);
    if (!shown(current)) return;
    set({ debugFrameId: frameId, debugScopes: scopes, debugVariables: {}, debugExpanded: [] });
    const first = scopes.at(0);
    if (first !== undefined) await expand(first.reference);
    await refreshWatches();
  };

  const expand = async (reference: number) => {
    const current = target();
    if (current === null || reference <= 0) return;
    const rows = await current.session.variables(reference).catch(() => [] as VariableRow[]);
    if (!shown(current)) return;
    set((state) => ({
      debugVariables: { ...state.debugVariables, [reference]: rows },
      debugExpanded: state.debugExpanded.includes(reference)
        ? state.debugExpanded
        : [...state.debugExpanded, reference],
    }));
  };

  const refreshWatches = async () => {
    const current = target();
    const rows = get().debugWatches;
    if (current === null || rows.length === 0) return;
    const frameId = get().debugFrameId;
    const values = await Promise.all(
      rows.map((row) =>
        current.session.evaluate(row.expression, frameId, "watch").then(
          (result) => ({ ...row, value: result.result, error: false }),
          (error: unknown) => ({
            ...row,
            value: error instanceof Error ? error.message : String(error),
            error: true,
          }),
        ),
      ),
    );
    if (shown(current)) set({ debugWatches: values });
  };
  return {
    loadFrame,
    expandVariable: expand,
    refreshWatches,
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

    /** The console's input: evaluated in the selected frame's session; the answer follows. */
    evaluate: async (expression: string) => {
      if (expression.trim() === "") return;
      say("input", `> ${expression}\n`);
      const current = target();
      if (current === null) return say("error", `${services.text("debug.noSession")}\n`);
      try {
        const result = await current.session.evaluate(expression, get().debugFrameId, "repl");
        say("result", `${result.result}\n`);
      } catch (error) {
        say("error", `${error instanceof Error ? error.message : String(error)}\n`);
      }
    },
    /** A name's value while stopped (the editor's hover), or null. */
    hoverValue: async (expression: string): Promise<string | null> => {
      const current = target();
      if (current === null || get().debugPhase !== "stopped") return null;
      try {
        return (await current.session.evaluate(expression, get().debugFrameId, "hover")).result;
      } catch {
        return null;
      }
    },
  };
}
