import { describe, expect, it } from "vitest";
import { shortcutFor, type KeyPress } from "./shortcuts";

/** A key press written as "Ctrl+Shift+p" (the last part is the produced character). */
function press(chord: string): KeyPress {
  const parts = chord.split("+");
  // "Ctrl++" ends with an empty part for the "+" key itself.
  const key = chord.endsWith("++") ? "+" : parts[parts.length - 1];
  const mods = new Set(parts.slice(0, -1));
  return {
    key,
    ctrlKey: mods.has("Ctrl"),
    metaKey: mods.has("Meta"),
    shiftKey: mods.has("Shift"),
    altKey: mods.has("Alt"),
  };
}

describe("the key table", () => {
  it.each([
    ["Ctrl+p", "quickOpen", true],
    ["Ctrl+k", "quickOpen", true],
    ["Ctrl+Shift+P", "commandPalette", true],
    ["Meta+p", "quickOpen", true],
    ["Ctrl+Alt+p", "quickOpen", true],
    ["Ctrl+Shift+F", "search", false],
    ["Ctrl+Alt+b", "toggleBookmark", false],
    ["Ctrl+Shift+Alt+B", "toggleBookmark", false],
    ["Ctrl+Shift+B", "runBuildTask", true],
    ["Ctrl+,", "editorSettings", false],
    ["Ctrl+=", "increaseFont", false],
    ["Ctrl+Shift++", "increaseFont", false],
    ["Ctrl+-", "decreaseFont", false],
    ["Ctrl+n", "newFile", false],
    ["Ctrl+Shift+N", "newFile", false],
    ["Ctrl+o", "open", false],
    ["Ctrl+s", "save", false],
    ["Ctrl+Alt+s", "save", false],
    ["Ctrl+Shift+S", "saveAs", false],
    ["Ctrl+w", "closeTab", false],
    ["Ctrl+`", "terminal", false],
    // Another layout's letters are other characters: Ctrl with the key of "p" on a Russian layout.
    ["Ctrl+з", null, false],
  ])("%s runs %s", (chord, action, exclusive) => {
    const shortcut = shortcutFor(press(chord), false);
    expect(shortcut?.action ?? null).toBe(action);
    if (shortcut !== null) expect(shortcut.exclusive).toBe(exclusive);
  });

  it.each(["Ctrl+f", "Ctrl+b", "Ctrl+Shift+K", "Ctrl+Shift+<", "Ctrl+z", "Ctrl+Shift+_", "p", "s"])(
    "%s is not handled",
    (chord) => {
      expect(shortcutFor(press(chord), false)).toBeNull();
      expect(shortcutFor(press(chord), true)).toBeNull();
    },
  );

  it("Escape closes an open palette, with or without modifiers, and is not handled otherwise", () => {
    expect(shortcutFor(press("Escape"), true)).toEqual({
      action: "closePalette",
      exclusive: false,
    });
    expect(shortcutFor(press("Ctrl+Escape"), true)?.action).toBe("closePalette");
    expect(shortcutFor(press("Escape"), false)).toBeNull();
  });

  it("keys other than Escape act the same while the palette is open", () => {
    expect(shortcutFor(press("Ctrl+Shift+P"), true)?.action).toBe("commandPalette");
    expect(shortcutFor(press("Ctrl+s"), true)?.action).toBe("save");
  });

  it.each([
    // The shell's own keys: readline's Ctrl+P, Ctrl+W, Ctrl+K…, and copy and paste.
    ["Ctrl+p", null],
    ["Ctrl+k", null],
    ["Ctrl+w", null],
    ["Ctrl+s", null],
    ["Ctrl+-", null],
    ["Ctrl+Shift+C", null],
    ["Ctrl+Shift+V", null],
    // The window's keys that no shell needs.
    ["Ctrl+Shift+P", "commandPalette"],
    ["Ctrl+Shift+F", "search"],
    ["Ctrl+`", "terminal"],
  ])("in an interactive shell %s runs %s", (chord, action) => {
    expect(shortcutFor(press(chord), false, true)?.action ?? null).toBe(action);
  });
});
