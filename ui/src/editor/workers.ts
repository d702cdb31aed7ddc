// Language services run in web workers picked by the language id Monaco passes as the label.
import EditorWorker from "monaco-editor/editor/editor.worker?worker";
import CssWorker from "monaco-editor/language/css/css.worker?worker";
import HtmlWorker from "monaco-editor/language/html/html.worker?worker";
import JsonWorker from "monaco-editor/language/json/json.worker?worker";
import TsWorker from "monaco-editor/language/typescript/ts.worker?worker";

/** An editor worker started ahead of the first editor, handed to it when it asks for one. */
let spareEditorWorker: Worker | null = null;

/** Starts the editor worker in idle time, so the first editor does not wait for it to load. */
export function prestartEditorWorker(): void {
  spareEditorWorker ??= new EditorWorker();
}

export function workerFor(label: string): Worker {
  switch (label) {
    case "json":
      return new JsonWorker();
    case "css":
    case "scss":
    case "less":
      return new CssWorker();
    case "html":
    case "handlebars":
    case "razor":
      return new HtmlWorker();
    case "typescript":
    case "javascript":
      return new TsWorker();
    default: {
      const spare = spareEditorWorker;
      spareEditorWorker = null;
      return spare ?? new EditorWorker();
    }
  }
}

declare global {
  interface Window {
    MonacoEnvironment?: { getWorker(workerId: string, label: string): Worker };
  }
}

export function configureEditorWorkers(): void {
  window.MonacoEnvironment = { getWorker: (_workerId, label) => workerFor(label) };
}
