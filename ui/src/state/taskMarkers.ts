import type { TaskFinding } from "./tasks";

// A task's findings (a compiler's errors and warnings) drawn in the editor as squiggles, like a
// language server's diagnostics.

/** The editor's markers of the tasks' findings are set under this owner. */
export const TASK_MARKER_OWNER = "tasks";

export interface TaskMarker {
  line: number;
  /** From 1; the squiggle runs from here to the end of the line. */
  column: number;
  severity: TaskFinding["severity"];
  message: string;
  /** The task that found it, shown with the message. */
  source: string;
}

/** The findings for one file, in the order they were found; a line of 0 counts as the first. */
export function taskMarkersFor(findings: readonly TaskFinding[], path: string): TaskMarker[] {
  return findings
    .filter((finding) => finding.path === path)
    .map((finding) => ({
      line: Math.max(1, finding.line),
      column: Math.max(1, finding.column),
      severity: finding.severity,
      message: finding.code === null ? finding.message : `${finding.message} [${finding.code}]`,
      source: finding.task,
    }));
}
