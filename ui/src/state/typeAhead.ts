import type { AssistantState } from "./assistant";
import type { FrameState } from "./frame";
import type { PaletteState } from "./palette";
import type { WorkbenchServices } from "./services";
import type { SettingsState } from "./settings";
import type { KeyPress } from "./keyPress";
import type { Slice } from "./slice";
import type { TerminalState } from "./terminal";

// Keys typed right after the key or command that opens a view, while the view is still being
// loaded and drawn: the frame's key handler keeps them, and the view's input takes them, in order,
// when it is drawn. So a person types at once, as in a view that was already there.

/** The views whose input takes the keys typed while they open. */
export type InputTarget =
  "palette" | "search" | "terminal" | "settings" | "assistant" | "plugins" | "snippets";

export interface TypeAhead {
  target: InputTarget;
  /** Kept keys in order: single characters, "Backspace" and "Enter". */
  keys: readonly string[];
  /** Tells one wait from the next. */
  wait: number;
}

export interface TypeAheadState {
  /** The view whose input is awaited and the keys kept for it; null when none is awaited. */
  typeAhead: TypeAhead | null;
}

export function initialTypeAhead(): TypeAheadState {
  return { typeAhead: null };
}

/** Keys are kept this long at most, so a view that never draws its input keeps none for ever. */
export const TYPE_AHEAD_LIMIT_MS = 5000;

/** What decides whether a view is open. */
export type ViewsShown = Pick<FrameState, "sidebar" | "sidebarView" | "zenMode"> &
  Pick<PaletteState, "paletteMode"> &
  Pick<TerminalState, "terminalOpen"> &
  Pick<SettingsState, "settingsOpen"> &
  Pick<AssistantState, "aiOpen">;

/** Whether the view of an input is open (drawn, or on its way). */
export function viewOpen(state: ViewsShown, target: InputTarget): boolean {
  const sidebarOn = (view: FrameState["sidebarView"]) =>
    state.sidebar && !state.zenMode && state.sidebarView === view;
  switch (target) {
    case "palette":
      return state.paletteMode !== null;
    case "search":
      return sidebarOn("search");
    case "terminal":
      return state.terminalOpen && !state.zenMode;
    case "settings":
      return state.settingsOpen;
    case "assistant":
      return state.aiOpen;
    case "plugins":
      return sidebarOn("plugins");
    case "snippets":
      return sidebarOn("dashboard");
  }
}

/** What a key press adds to the kept keys; null for a key that is not kept (it acts as usual). */
export function keptKey(press: KeyPress & { isComposing?: boolean }): string | null {
  if (press.ctrlKey || press.metaKey || press.altKey || press.isComposing === true) return null;
  if (press.key === "Backspace" || press.key === "Enter") return press.key;
  // One character (one code point: an emoji or a letter beyond the BMP is one key).
  return [...press.key].length === 1 ? press.key : null;
}

/**
 * An input's value after the kept keys, whether Enter was among them, and the keys after the
 * first Enter: Enter runs what the input is for, which may open the next view (a command from the
 * palette), and those keys were typed for that one.
 */
export function valueAfterKeys(
  value: string,
  keys: readonly string[],
): { value: string; entered: boolean; rest: readonly string[] } {
  let next = value;
  for (const [at, key] of keys.entries()) {
    if (key === "Enter") return { value: next, entered: true, rest: keys.slice(at + 1) };
    if (key === "Backspace") next = [...next].slice(0, -1).join("");
    else next += key;
  }
  return { value: next, entered: false, rest: [] };
}

export function typeAheadActions(
  store: Slice<TypeAheadState & ViewsShown>,
  services: WorkbenchServices,
) {
  const get = store.getState;
  const set = store.setState;
  let waits = 0;
  return {
    /** A view is being opened: keys typed from now on are kept for its input. */
    awaitInput: (target: InputTarget) => {
      const wait = ++waits;
      set({ typeAhead: { target, keys: [], wait } });
      services.timers.setTimeout(() => {
        // Only this wait ends here; a later one has a limit of its own.
        if (get().typeAhead?.wait === wait) set({ typeAhead: null });
      }, TYPE_AHEAD_LIMIT_MS);
    },

    /**
     * Keeps a key for the awaited input; false when nothing is awaited (or its view was closed
     * meanwhile) or the key acts as usual.
     */
    keepKey: (press: KeyPress & { isComposing?: boolean }): boolean => {
      const awaited = get().typeAhead;
      if (awaited === null) return false;
      if (!viewOpen(get(), awaited.target)) {
        set({ typeAhead: null });
        return false;
      }
      const key = keptKey(press);
      if (key === null) return false;
      set({ typeAhead: { ...awaited, keys: [...awaited.keys, key] } });
      return true;
    },

    /** The keys kept for this view's input, taken out; null when its input is not awaited. */
    takeKeys: (target: InputTarget): readonly string[] | null => {
      const awaited = get().typeAhead;
      if (awaited === null || awaited.target !== target) return null;
      set({ typeAhead: null });
      return awaited.keys;
    },

    /**
     * Keys typed after an Enter that ran a command go to the input that command awaits, before
     * any typed since; with no input awaited they act on nothing.
     */
    carryKeys: (keys: readonly string[]) => {
      const awaited = get().typeAhead;
      if (awaited === null || keys.length === 0) return;
      set({ typeAhead: { ...awaited, keys: [...keys, ...awaited.keys] } });
    },

    /** The person turned elsewhere (a click): nothing is awaited any more. */
    dropKeys: () => {
      if (get().typeAhead !== null) set({ typeAhead: null });
    },
  };
}
