import { describe, expect, it } from "vitest";
import type { IndexText } from "../services/records";
import { changeMarks, MARKS_DELAY_MS } from "./changeMarks";
import type { LineChange } from "./lineDiff";
import { lineChanges, splitLines } from "./lineDiff";
import { manualTimers, tableBackend } from "./testSupport";

const FILE = { folder: "/r", path: "/r/a.txt" };
const indexed = (text: string, object = "blob-1"): IndexText => ({
  state: "text",
  text,
  name: "a.txt",
  top: "/r",
  object,
});

/** Lets the back end's answers and the diffs arrive. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

/** A document "a.txt" in an editor, its marks against a back end answering `index` and `conflicts`. */
function setUp(on: boolean, answers: { index?: IndexText; conflicts?: string[] } = {}) {
  const backend = tableBackend({
    // As the back end: a blob the caller names as known is not sent again.
    git_index_text: (args) => {
      const entry = answers.index ?? indexed("one\ntwo\n");
      return entry.state === "text" && args.known === entry.object
        ? { ...entry, state: "unchanged", text: "" }
        : entry;
    },
    git_operation: () => ({
      kind: answers.conflicts ? "merge" : "",
      conflicts: answers.conflicts ?? [],
    }),
  });
  const timers = manualTimers();
  let armed = 0;
  const counted = {
    setTimeout: (callback: () => void, ms: number) => {
      armed++;
      return timers.setTimeout(callback, ms);
    },
    clearTimeout: timers.clearTimeout,
  };
  const doc = { text: "one\ntwo\n", version: 1 };
  const drawn: LineChange[][] = [];
  const conflictDraws: boolean[] = [];
  const diffs: string[] = [];
  let stopped = 0;
  const marks = changeMarks(
    {
      text: () => doc.text,
      version: () => doc.version,
      draw: (changes) => drawn.push(changes),
      drawConflicts: (conflicted) => conflictDraws.push(conflicted),
      diff: (index) => {
        diffs.push(doc.text);
        return Promise.resolve(lineChanges(splitLines(index), splitLines(doc.text)));
      },
      stopDiff: () => stopped++,
    },
    backend,
    counted,
    FILE,
    on,
  );
  const type = (text: string) => {
    doc.text = text;
    doc.version++;
    marks.edited();
  };
  const commands = () => backend.calls.map(([name]) => name);
  /** The blob each reading of the index named as known. */
  const knowns = () =>
    backend.calls.filter(([name]) => name === "git_index_text").map(([, args]) => args.known);
  return {
    knowns,
    marks,
    type,
    timers,
    drawn,
    conflictDraws,
    diffs,
    commands,
    armed: () => armed,
    stopped: () => stopped,
    last: () => drawn.at(-1)?.map((change) => change.kind) ?? null,
  };
}

describe("change marks on and off", () => {
  it("on: the index is read, the diff runs a quiet time after the last key and its marks are drawn", async () => {
    const t = setUp(true);
    await t.marks.refresh();
    t.timers.advance(0);
    await settle();
    expect(t.last()).toEqual([]);
    t.type("one\ntwo\nthree\n");
    t.type("one\n2\nthree\n");
    t.timers.advance(MARKS_DELAY_MS - 1);
    expect(t.diffs).toHaveLength(1);
    t.timers.advance(1);
    await settle();
    expect(t.diffs).toEqual(["one\ntwo\n", "one\n2\nthree\n"]);
    expect(t.last()).toEqual(["modified"]);
    expect(t.commands()).toEqual(["git_index_text"]);
  });

  it("asked again after a change in the repository, the index text comes only when its blob is new", async () => {
    const answers: { index?: IndexText } = {};
    const t = setUp(true, answers);
    await t.marks.refresh();
    t.timers.advance(0);
    await settle();
    t.type("one\n2\n");
    t.timers.advance(MARKS_DELAY_MS);
    await settle();
    expect(t.last()).toEqual(["modified"]);
    const diffs = t.diffs.length;

    // The overview refreshed, the window focused: the same blob, nothing read or diffed again.
    await t.marks.refresh();
    await t.marks.refresh();
    t.timers.advance(10_000);
    await settle();
    expect(t.diffs).toHaveLength(diffs);
    expect(t.last()).toEqual(["modified"]);

    // Staged elsewhere: a new blob, read and diffed, and the marks follow it.
    answers.index = indexed("one\n2\n", "blob-2");
    await t.marks.refresh();
    t.timers.advance(0);
    await settle();
    expect(t.last()).toEqual([]);
    expect(t.marks.current().list).toEqual([]);
    expect(t.knowns()).toEqual([undefined, "blob-1", "blob-1", "blob-1"]);
  });

  it("off from the start: no index text, no timer and no diff while typing; no marks", async () => {
    const t = setUp(false);
    await t.marks.refresh();
    for (const text of ["one\n", "one\nx\n", "zero\none\n"]) t.type(text);
    t.timers.advance(10_000);
    await settle();
    expect(t.armed()).toBe(0);
    expect(t.diffs).toEqual([]);
    expect(t.commands()).toEqual(["git_operation"]);
    expect(t.marks.current().list).toEqual([]);
    expect(t.drawn.flat()).toEqual([]);
  });

  it("turned off: the marks go, a pending diff is dropped, the diff is ended and typing costs nothing", async () => {
    const t = setUp(true);
    await t.marks.refresh();
    t.timers.advance(0);
    await settle();
    t.type("one\ntwo\nthree\n");
    t.timers.advance(MARKS_DELAY_MS);
    await settle();
    expect(t.last()).toEqual(["added"]);
    t.type("one\n");
    t.marks.setEnabled(false);
    expect(t.last()).toEqual([]);
    expect(t.stopped()).toBe(1);
    await settle();
    const armed = t.armed();
    const diffs = t.diffs.length;
    t.type("one\nfour\n");
    t.timers.advance(10_000);
    await t.marks.refresh();
    await settle();
    expect(t.armed()).toBe(armed);
    expect(t.diffs).toHaveLength(diffs);
    expect(t.last()).toEqual([]);
    expect(t.commands().filter((name) => name === "git_index_text")).toHaveLength(1);
    expect(t.marks.current().list).toEqual([]);
  });

  it("turned on again: the index is read and the marks are drawn for the text as it is", async () => {
    const t = setUp(false);
    await t.marks.refresh();
    t.type("one\ntwo\nthree\n");
    t.marks.setEnabled(true);
    await settle();
    t.timers.advance(0);
    await settle();
    expect(t.commands()).toEqual(["git_operation", "git_index_text"]);
    expect(t.last()).toEqual(["added"]);
    expect(t.marks.current().list.map((change) => change.kind)).toEqual(["added"]);
  });

  it("a diff that answers after the marks were turned off is not drawn", async () => {
    const t = setUp(true);
    await t.marks.refresh();
    t.type("one\ntwo\nthree\n");
    t.timers.advance(0);
    // The diff was asked; before its answer is in, the marks are turned off.
    t.marks.setEnabled(false);
    await settle();
    expect(t.drawn.flat()).toEqual([]);
  });

  it("off: a file in conflict still has its blocks drawn again after an edit, and never diffs", async () => {
    const t = setUp(false, { conflicts: ["/r/a.txt"] });
    await t.marks.refresh();
    t.timers.advance(0);
    await settle();
    expect(t.conflictDraws).toEqual([true]);
    t.type("<<<<<<< HEAD\n");
    t.timers.advance(MARKS_DELAY_MS);
    await settle();
    expect(t.conflictDraws).toEqual([true, true]);
    expect(t.diffs).toEqual([]);
    expect(t.commands()).toEqual(["git_operation"]);
  });

  it.each<[string, IndexText | undefined, string[] | undefined]>([
    [
      "on: a file Git holds no text of",
      { state: "none", text: "", name: "", top: "", object: "" },
      undefined,
    ],
    [
      "on: a binary file",
      { state: "binary", text: "", name: "a.txt", top: "/r", object: "" },
      undefined,
    ],
  ])("%s has no marks, even asked for at once after a key", async (_name, index) => {
    const t = setUp(true, { index });
    await t.marks.refresh();
    t.timers.advance(0);
    await settle();
    t.type("changed\n");
    expect(t.marks.current().list).toEqual([]);
    expect(t.drawn.flat()).toEqual([]);
  });
});
