import { describe, expect, it } from "vitest";
import { manualTimers } from "./testSupport";
import { releaseWhenUnused } from "./unusedRelease";

type Step = ["use" | "leave", string] | ["wait", number];

describe("releaseWhenUnused", () => {
  it.each<[string, Step[], number]>([
    [
      "not released before the last user has been gone for the delay",
      [
        ["use", "a"],
        ["use", "b"],
        ["leave", "a"],
        ["leave", "b"],
        ["wait", 999],
      ],
      0,
    ],
    [
      "released once it has",
      [
        ["use", "a"],
        ["leave", "a"],
        ["wait", 1000],
      ],
      1,
    ],
    [
      "a user still there keeps it",
      [
        ["use", "a"],
        ["use", "b"],
        ["leave", "a"],
        ["wait", 5000],
      ],
      0,
    ],
    [
      "a user back within the delay keeps it",
      [
        ["use", "a"],
        ["leave", "a"],
        ["wait", 600],
        ["use", "b"],
        ["wait", 5000],
      ],
      0,
    ],
    [
      "the delay starts again when the returning user goes",
      [
        ["use", "a"],
        ["leave", "a"],
        ["wait", 600],
        ["use", "a"],
        ["leave", "a"],
        ["wait", 600],
      ],
      0,
    ],
    [
      "a user leaving twice is counted once",
      [
        ["use", "a"],
        ["use", "b"],
        ["leave", "a"],
        ["leave", "a"],
        ["wait", 5000],
      ],
      0,
    ],
    [
      "leaving without having used releases nothing",
      [
        ["leave", "a"],
        ["wait", 5000],
      ],
      0,
    ],
    [
      "one release however long it stays unused",
      [
        ["use", "a"],
        ["leave", "a"],
        ["wait", 1000],
        ["wait", 5000],
      ],
      1,
    ],
  ])("%s", (_name, steps, releases) => {
    const timers = manualTimers();
    let released = 0;
    const tracker = releaseWhenUnused(timers, 1000, () => released++);
    for (const [step, value] of steps) {
      if (step === "wait") timers.advance(value);
      else tracker[step](value);
    }
    expect(released).toBe(releases);
  });
});
