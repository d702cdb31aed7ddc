import type { CommandId } from "./commands";
import { debugShortcut } from "./debugCommands";
import type { KeyPress } from "./keyPress";

// The window's keyboard shortcuts: which key press runs which command. Keys are matched by the
// character they produce, lower-cased, so they follow the keyboard layout.

export type { KeyPress } from "./keyPress";

export interface Shortcut {
  /** The command to run, or closing the palette. */
  action: CommandId | "closePalette";
  /** No other listener (the editor, an input) may see the key. */
  exclusive: boolean;
}

const run = (action: Shortcut["action"], exclusive = false): Shortcut => ({ action, exclusive });

/**
 * The shortcut of a key press, tested in a fixed order; null when the key is not handled here.
 * `inShell`: the key goes to an interactive shell.
 * The web view's own action for a handled key is suppressed by the caller.
 */
export function shortcutFor(
  press: KeyPress,
  paletteOpen: boolean,
  inShell = false,
): Shortcut | null {
  const key = press.key.toLowerCase();
  const { shiftKey: shift, altKey: alt } = press;
  if (key === "escape" && paletteOpen) return run("closePalette");
  const debugKey = inShell ? null : debugShortcut(press);
  if (debugKey !== null) return run(debugKey, true);
  if (!press.ctrlKey && !press.metaKey) return null;
  // An interactive shell needs its Ctrl keys (Ctrl+P, Ctrl+W, Ctrl+K, …) and copies and pastes
  // with Ctrl+Shift+C/V: there only the other Ctrl+Shift keys and Ctrl+` are the window's.
  if (inShell && (shift ? key === "c" || key === "v" : key !== "`")) return null;
  if (key === "p") return run(shift ? "commandPalette" : "quickOpen", true);
  if (key === "k" && !shift) return run("quickOpen", true);
  if (key === "g" && !shift && !alt) return run("goToLine", true);
  if (key === "f" && shift) return run("search");
  if (key === "d" && shift) return run("debugView");
  if (key === "b" && alt) return run("toggleBookmark");
  if (key === "b" && shift) return run("runBuildTask", true);
  if (key === "," && !shift) return run("editorSettings");
  if (key === "=" || key === "+") return run("increaseFont");
  if (key === "-") return run("decreaseFont");
  switch (key) {
    case "n":
      return run("newFile");
    case "o":
      return run("open");
    case "s":
      return run(shift ? "saveAs" : "save");
    case "w":
      return run("closeTab");
    case "`":
      return run("terminal");
  }
  return null;
}
