import type { Problem } from "./statusbar";

// How the problems panel shows its rows: loaded with the panel, not with the page.

/** Markers of this severity and above are errors. */
export const ERROR_SEVERITY = 8;

/** The problems panel's row text. */
export function problemText(problem: Problem): string {
  return `Строка ${problem.line}: ${problem.message}`;
}
