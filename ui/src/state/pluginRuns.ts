import type { ToolResult } from "../engines/transforms";
import { currentText } from "../services/activeEditor";
import type { Document } from "./documents";
import type { WorkbenchServices } from "./services";

// Running one text tool of the catalogue (not one the workbench carries out itself) on a
// document: loaded on the first run, not with the page.

export interface ToolRun {
  services: WorkbenchServices;
  tabSize: number;
  notify(text: string): void;
  /** Replaces the whole text of a document, if it is still open. */
  replaceValue(id: number, value: string): void;
}

/** Runs a workbench tool or a text transform on the whole text of `doc` and applies its outcome. */
export async function runCatalogueTool(id: string, doc: Document, run: ToolRun): Promise<void> {
  const { services, notify, replaceValue } = run;

  /** Applies a tool's outcome to the document it ran on. */
  const applyResult = (result: ToolResult, fallbackMessage?: string) => {
    if (!result.ok) {
      notify(result.error);
      return;
    }
    if (result.text !== undefined) replaceValue(doc.id, result.text);
    const message = result.message ?? fallbackMessage;
    if (message !== undefined) notify(message);
  };

  const tools = await import("../engines/workbenchTools");
  if (tools.isPureWorkbenchToolId(id)) {
    const result = tools.runWorkbenchTool(id, {
      text: currentText(doc),
      tabSize: run.tabSize,
      name: doc.name,
      caretLine: services.editor()?.cursorLine() ?? 1,
    });
    applyResult(result);
    return;
  }
  const { transformText } = await import("../engines/transforms");
  const result = await transformText(id, currentText(doc), run.tabSize, {
    clipboard: services.clipboard,
    xmlCheck: services.xmlCheck,
  });
  applyResult(result, "Плагин " + id + " выполнен");
}
