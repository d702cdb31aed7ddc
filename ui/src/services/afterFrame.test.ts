import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { afterNextFrame, latestAfterFrame } from "./afterFrame";

describe("latestAfterFrame", () => {
  let frames: (() => void)[];
  const drawFrame = () => {
    const due = frames;
    frames = [];
    for (const callback of due) callback();
  };

  beforeEach(() => {
    frames = [];
    vi.useFakeTimers();
    vi.stubGlobal("requestAnimationFrame", (callback: () => void) => frames.push(callback));
    vi.stubGlobal("cancelAnimationFrame", (id: number) => {
      frames[id - 1] = () => undefined;
    });
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it.each([
    { calls: [1], expected: [1] },
    { calls: [1, 2, 3], expected: [3] },
  ])("runs once after the frame with the latest of $calls", ({ calls, expected }) => {
    const seen: number[] = [];
    const report = latestAfterFrame((value: number) => seen.push(value));
    for (const value of calls) report(value);
    expect(seen).toEqual([]);
    drawFrame();
    expect(seen).toEqual([]); // the frame is drawn before the report runs
    vi.runAllTimers();
    expect(seen).toEqual(expected);
    report(9);
    drawFrame();
    vi.runAllTimers();
    expect(seen).toEqual([...expected, 9]);
  });

  it.each(["before the frame", "after the frame"])("cancel %s drops the pending value", (when) => {
    const seen: number[] = [];
    const report = latestAfterFrame((value: number) => seen.push(value));
    report(1);
    if (when === "after the frame") drawFrame();
    report.cancel();
    drawFrame();
    vi.runAllTimers();
    expect(seen).toEqual([]);
  });

  it.each([false, true])("afterNextFrame runs once after the frame (cancelled: %s)", (cancel) => {
    let runs = 0;
    const stop = afterNextFrame(() => runs++);
    vi.runAllTimers();
    expect(runs).toBe(0); // nothing before the frame is drawn
    if (cancel) stop();
    drawFrame();
    vi.runAllTimers();
    drawFrame();
    vi.runAllTimers();
    expect(runs).toBe(cancel ? 0 : 1);
  });
});
