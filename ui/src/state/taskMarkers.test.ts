import { describe, expect, it } from "vitest";
import { taskMarkersFor } from "./taskMarkers";
import type { TaskFinding } from "./tasks";

const finding = (path: string, line: number, column: number, code: string | null = null) =>
  ({
    path,
    line,
    column,
    severity: "error",
    message: "expected ';'",
    code,
    task: "build",
  }) satisfies TaskFinding;

describe("task findings as squiggles", () => {
  it("keeps the file's findings in order, with the code after the message and no line or column 0", () => {
    const findings = [
      finding("/p/a.c", 3, 7, "E12"),
      finding("/p/b.c", 1, 1),
      finding("/p/a.c", 0, 0),
    ];
    expect(taskMarkersFor(findings, "/p/a.c")).toEqual([
      { line: 3, column: 7, severity: "error", message: "expected ';' [E12]", source: "build" },
      { line: 1, column: 1, severity: "error", message: "expected ';'", source: "build" },
    ]);
    expect(taskMarkersFor(findings, "/p/c.c")).toEqual([]);
  });
});
