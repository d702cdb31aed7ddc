import { describe, expect, it } from "vitest";
import { memoryStore } from "../services/storage";
import { createCommands, type CommandId } from "./commands";
import type { KeyPress } from "./shortcuts";
import { manualTimers, tableBackend, testServices } from "./testSupport";
import {
  keptKey,
  TYPE_AHEAD_LIMIT_MS,
  valueAfterKeys,
  viewOpen,
  type InputTarget,
} from "./typeAhead";
import {
  createInitialState,
  createWorkbenchStore,
  workbenchActions,
  type WorkbenchState,
} from "./workbench";

const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  ...mods,
});

function workbench(state: Partial<WorkbenchState> = {}) {
  const store = createWorkbenchStore({ ...createInitialState(memoryStore()), ...state });
  const timers = manualTimers();
  const { services } = testServices(store, tableBackend({}), { timers });
  const actions = workbenchActions(store, services);
  return { store, actions, timers, commands: createCommands(store, actions) };
}

const typeKeys = (keepKey: (p: KeyPress) => boolean, text: string) =>
  [...text].map((key) => keepKey(press(key)));

describe("which keys are kept for a view on its way", () => {
  it.each<[string, KeyPress & { isComposing?: boolean }, string | null]>([
    ["a letter", press("g"), "g"],
    ["a capital (Shift)", press("G", { shiftKey: true }), "G"],
    ["a Cyrillic letter", press("ж"), "ж"],
    ["an emoji, one key of two UTF-16 units", press("😀"), "😀"],
    ["a space", press(" "), " "],
    ["Backspace", press("Backspace"), "Backspace"],
    ["Enter", press("Enter"), "Enter"],
    ["a Ctrl chord acts as usual", press("c", { ctrlKey: true }), null],
    ["an Alt chord acts as usual", press("x", { altKey: true }), null],
    ["an arrow acts as usual", press("ArrowDown"), null],
    ["Tab acts as usual", press("Tab"), null],
    ["Shift alone", press("Shift", { shiftKey: true }), null],
    ["a key of an input method's composition", { ...press("a"), isComposing: true }, null],
  ])("%s", (_label, key, kept) => {
    expect(keptKey(key)).toBe(kept);
  });

  it.each<[string, string, string[], string, boolean, string[]]>([
    // label, value before, keys, value after, entered, keys left for the next input
    ["letters in order", "", ["g", "i", "t"], "git", false, []],
    ["after what the input held", "ab", ["c"], "abc", false, []],
    ["Backspace takes one character", "", ["g", "x", "Backspace", "i"], "gi", false, []],
    ["Backspace takes a whole emoji", "a😀", ["Backspace"], "a", false, []],
    ["Backspace on nothing", "", ["Backspace", "a"], "a", false, []],
    [
      "Enter ends the keys for this input",
      "",
      ["a", "Enter", "b", "Enter"],
      "a",
      true,
      ["b", "Enter"],
    ],
  ])("%s", (_label, before, keys, value, entered, rest) => {
    expect(valueAfterKeys(before, keys)).toEqual({ value, entered, rest });
  });
});

describe("a view's input takes the keys typed while it opened", () => {
  it.each<[string, CommandId, InputTarget]>([
    ["the command palette", "commandPalette", "palette"],
    ["quick open", "quickOpen", "palette"],
    ["the search", "search", "search"],
    ["the terminal", "terminal", "terminal"],
    ["the settings", "editorSettings", "settings"],
    ["the assistant", "assistant", "assistant"],
    ["the plugins", "plugins", "plugins"],
    ["the workspace hub's filter", "dashboard", "snippets"],
  ])("%s", (_label, command, target) => {
    const { store, actions, commands } = workbench();
    commands[command].run();
    expect(viewOpen(store.getState(), target)).toBe(true);
    expect(typeKeys(actions.typeAhead.keepKey, "git")).toEqual([true, true, true]);
    // Another view takes nothing; the awaited one takes the keys once, in order.
    const other: InputTarget = target === "search" ? "palette" : "search";
    expect(actions.typeAhead.takeKeys(other)).toBeNull();
    expect(actions.typeAhead.takeKeys(target)).toEqual(["g", "i", "t"]);
    expect(actions.typeAhead.takeKeys(target)).toBeNull();
    // Drawn, the view's input gets the keys itself.
    expect(actions.typeAhead.keepKey(press("x"))).toBe(false);
  });

  it.each<[string, (w: ReturnType<typeof workbench>) => void]>([
    ["the view is closed (Escape on the palette)", (w) => w.actions.palette.closePalette()],
    ["a click elsewhere", (w) => w.actions.typeAhead.dropKeys()],
    ["the view never draws its input", (w) => w.timers.advance(TYPE_AHEAD_LIMIT_MS)],
  ])("nothing is kept any more once %s", (_label, turnAway) => {
    const w = workbench();
    w.commands.commandPalette.run();
    expect(w.actions.typeAhead.keepKey(press("a"))).toBe(true);
    turnAway(w);
    expect(w.actions.typeAhead.keepKey(press("b"))).toBe(false);
    expect(w.actions.typeAhead.takeKeys("palette")).toBeNull();
  });

  it("a second command starts a new wait with a limit of its own", () => {
    const { actions, commands, timers } = workbench();
    commands.commandPalette.run();
    timers.advance(TYPE_AHEAD_LIMIT_MS - 1);
    commands.quickOpen.run();
    timers.advance(1);
    expect(actions.typeAhead.keepKey(press("a"))).toBe(true);
    expect(actions.typeAhead.takeKeys("palette")).toEqual(["a"]);
  });

  it("keys typed after the Enter that ran a command go to the input it opens, first", () => {
    const { store, actions, commands } = workbench();
    commands.commandPalette.run();
    typeKeys(actions.typeAhead.keepKey, "x");
    // The palette's Enter ran the plugins command; "y" was typed after the Enter and "js".
    actions.palette.closePalette();
    commands.plugins.run();
    typeKeys(actions.typeAhead.keepKey, "y");
    actions.typeAhead.carryKeys(["j", "s"]);
    expect(actions.typeAhead.takeKeys("plugins")).toEqual(["j", "s", "y"]);
    // With no input awaited they act on nothing.
    actions.typeAhead.carryKeys(["z"]);
    expect(store.getState().typeAhead).toBeNull();
  });

  it("closing the terminal or the settings awaits no input", () => {
    const { store, commands } = workbench({ terminalOpen: true, settingsOpen: true });
    commands.terminal.run();
    commands.editorSettings.run();
    expect(store.getState().typeAhead).toBeNull();
  });
});
