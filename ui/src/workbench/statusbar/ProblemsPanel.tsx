/** The problems panel under the editor. Drawn by the frame; empty until built. */
export function ProblemsPanel() {
  return null;
}
