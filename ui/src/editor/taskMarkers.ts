// Draws the tasks' findings in the editors of their files: set on every model as it is made and
// again whenever the findings change. A model's own owner keeps them apart from the language
// servers' diagnostics.
import { store } from "../app/store";
import { TASK_MARKER_OWNER, taskMarkersFor } from "../state/taskMarkers";
import type { TaskFinding } from "../state/tasks";
import { monaco } from "./monaco";

let started = false;

const SEVERITY = {
  error: monaco.MarkerSeverity.Error,
  warning: monaco.MarkerSeverity.Warning,
  info: monaco.MarkerSeverity.Info,
} as const;

function mark(model: monaco.editor.ITextModel, findings: readonly TaskFinding[]): void {
  if (model.uri.scheme !== "file") return;
  const lines = model.getLineCount();
  const markers = taskMarkersFor(findings, model.uri.path).map((found) => {
    const line = Math.min(found.line, lines);
    return {
      startLineNumber: line,
      startColumn: Math.min(found.column, model.getLineMaxColumn(line)),
      endLineNumber: line,
      endColumn: model.getLineMaxColumn(line),
      severity: SEVERITY[found.severity],
      message: found.message,
      source: found.source,
    };
  });
  monaco.editor.setModelMarkers(model, TASK_MARKER_OWNER, markers);
}

/** Starts drawing the findings, once. */
export function startTaskMarkers(): void {
  if (started) return;
  started = true;
  monaco.editor.onDidCreateModel((model) => mark(model, store.getState().taskProblems));
  for (const model of monaco.editor.getModels()) mark(model, store.getState().taskProblems);
  store.subscribe((next, previous) => {
    if (next.taskProblems === previous.taskProblems) return;
    for (const model of monaco.editor.getModels()) mark(model, next.taskProblems);
  });
}
