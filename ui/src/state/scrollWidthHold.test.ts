import { describe, expect, it } from "vitest";
import { MIN_HOLD_STEP, holdStep, nextHeldWidth } from "./scrollWidthHold";

describe("nextHeldWidth", () => {
  it.each([
    // text width, view width, held now, held next
    { text: 800, view: 1000, held: 0, next: 0, why: "text inside the view: nothing held" },
    { text: 1000, view: 1000, held: 0, next: 0, why: "exactly the view's width" },
    {
      text: 1001,
      view: 1000,
      held: 0,
      next: 1501,
      why: "wider than the view: held half a view on",
    },
    { text: 1501, view: 1000, held: 1501, next: 1501, why: "the held width itself" },
    { text: 1400, view: 1000, held: 1501, next: 1501, why: "inside the held width" },
    { text: 1502, view: 1000, held: 1501, next: 2002, why: "a line outgrew the step" },
    {
      text: 700,
      view: 300,
      held: 0,
      next: 700 + MIN_HOLD_STEP,
      why: "narrow view: the least step",
    },
    { text: 900, view: 1200, held: 600, next: 600, why: "a wider view keeps what is held" },
  ])("$why", ({ text, view, held, next }) => {
    expect(nextHeldWidth(text, view, held)).toBe(next);
  });

  it("changes the width once per step while a line grows a character at a time", () => {
    let held = 0;
    let changes = 0;
    let line = 1800;
    for (let key = 0; key < 250; key++) {
      line += 7;
      const next = nextHeldWidth(Math.max(line, held), 1800, held);
      if (next !== held) changes++;
      held = next;
      expect(held).toBeGreaterThanOrEqual(line);
    }
    // 250 keys of 7 px past the view's edge: 1750 px, steps of 900.
    expect(changes).toBe(2);
  });
});

describe("holdStep", () => {
  it.each([
    [0, MIN_HOLD_STEP],
    [400, MIN_HOLD_STEP],
    [1800, 900],
    [1001, 501],
  ])("view %i: step %i", (view, step) => {
    expect(holdStep(view)).toBe(step);
  });
});
