import type { Problem } from "./statusbar";
import type { TaskFinding } from "./tasks";

// How the problems panel shows its rows: loaded with the panel, not with the page.

/** Markers of this severity and above are errors. */
export const ERROR_SEVERITY = 8;

/** The problems panel's row text. */
export function problemText(problem: Problem): string {
  return `Строка ${problem.line}: ${problem.message}`;
}

/** A task's finding: its file (from the open folder when inside it), line, column and message. */
export function taskProblemText(problem: TaskFinding, root: string | null): string {
  const path =
    root !== null && problem.path.startsWith(`${root}/`)
      ? problem.path.slice(root.length + 1)
      : problem.path;
  return `${path}:${problem.line}:${problem.column}: ${problem.message}`;
}
