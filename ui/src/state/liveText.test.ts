import { describe, expect, it } from "vitest";
import { liveText, type LiveText, type TextModelLike } from "./liveText";

/**
 * A text model with Monaco's version rules: every edit gets a new alternative version; an undo
 * brings back the version of the text it returns to. Counts full copies of the text.
 */
function textModel(initial: string) {
  let text = initial;
  let counter = 1;
  let version = 1;
  const undoStack: { text: string; version: number }[] = [];
  let copies = 0;
  const model: TextModelLike & {
    set(next: string): void;
    undo(): void;
    readonly copies: number;
    readonly text: string;
  } = {
    getAlternativeVersionId: () => version,
    getValue: () => {
      copies++;
      return text;
    },
    getValueLength: () => text.length,
    createSnapshot: () => {
      const pieces = text.match(/[\s\S]{1,3}/g) ?? [];
      let index = 0;
      return { read: () => (index < pieces.length ? pieces[index++] : null) };
    },
    set(next) {
      undoStack.push({ text, version });
      text = next;
      version = ++counter;
    },
    undo() {
      const previous = undoStack.pop();
      if (previous === undefined) return;
      ++counter;
      text = previous.text;
      version = previous.version;
    },
    get copies() {
      return copies;
    },
    get text() {
      return text;
    },
  };
  return model;
}

type Model = ReturnType<typeof textModel>;

describe("whether the shown document is modified", () => {
  it.each<[string, string, boolean, (m: Model) => void, boolean]>([
    ["a clean document", "abc", true, () => {}, false],
    ["a restored draft with a path", "abc", false, () => {}, true],
    ["one key typed", "abc", true, (m) => m.set("abcd"), true],
    ["one key typed, then undone", "abc", true, (m) => (m.set("abcd"), m.undo()), false],
    ["typed, then deleted by hand", "abc", true, (m) => (m.set("abcd"), m.set("abc")), false],
    ["one letter replaced by another", "abc", true, (m) => m.set("abd"), true],
    ["emptied", "abc", true, (m) => m.set(""), true],
  ])("%s", (_label, text, clean, edit, expected) => {
    const model = textModel(text);
    const live = liveText(model, text, clean ? text : "", clean);
    edit(model);
    expect(live.modified()).toBe(expected);
    // Deciding never copies the whole text out of the model.
    expect(model.copies).toBe(0);
  });

  it("is clean again once the text it had is saved, and modified by typing after that", () => {
    const model = textModel("v1");
    const live = liveText(model, "v1", "v1", true);
    model.set("v2");
    const written = live.text();
    model.set("v23"); // typed while the write was under way
    live.follow("v1", written, () => {});
    expect(live.modified()).toBe(true);
    model.undo();
    expect(live.modified()).toBe(false);
  });
});

describe("the shown document's text", () => {
  it("is copied out of the model once per change, however often it is asked for", () => {
    const model = textModel("one");
    const live = liveText(model, "one", "one", true);
    expect(live.text()).toBe("one");
    expect(model.copies).toBe(0);
    model.set("one two");
    expect([live.text(), live.text(), live.text()]).toEqual(["one two", "one two", "one two"]);
    expect(model.copies).toBe(1);
    model.undo();
    expect(live.text()).toBe("one");
    expect(model.copies).toBe(1);
  });

  it.each<[string, (live: LiveText) => string, string]>([
    ["a tool's new text goes into the model", () => "tool", "tool"],
    ["the text just read from the model is not put back", (live) => live.text(), "typed more"],
    ["an unchanged value does not undo the typing", () => "start", "typed more"],
  ])("%s", (_label, nextValue, expected) => {
    const model = textModel("start");
    const live = liveText(model, "start", "start", true);
    model.set("typed");
    live.text(); // read by someone, not put into the state
    model.set("typed more");
    live.follow(nextValue(live), "start", (text) => model.set(text));
    expect(model.text).toBe(expected);
  });
});
