import type { Document } from "./documents";
import type { ExplorerState } from "./explorer";
import type { FrameState } from "./frame";
import type { FileEdits } from "./lspEdits";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import type { TabsState } from "./tabs";
import { applyTextEdits } from "./textEdits";

// A rename that reaches other files: open documents take the edits in the editor, files that are
// not open are written, each only over the text the edits were made for.

/** The open documents a rename changes and the files it writes. */
export function splitByOpen(
  files: readonly FileEdits[],
  tabs: readonly Pick<Document, "id" | "path">[],
): { open: (FileEdits & { documentId: number })[]; closed: FileEdits[] } {
  const open: (FileEdits & { documentId: number })[] = [];
  const closed: FileEdits[] = [];
  for (const file of files) {
    const doc = tabs.find((entry) => entry.path === file.path);
    if (doc === undefined) closed.push(file);
    else open.push({ ...file, documentId: doc.id });
  }
  return { open, closed };
}

/** A path as the question shows it: inside the open folder, from there. */
function shownPath(path: string, root: string | null): string {
  if (root === null) return path;
  const folder = root.endsWith("/") ? root : `${root}/`;
  return path.startsWith(folder) ? path.slice(folder.length) : path;
}

/** How edits reach open documents: the shown one through its editor, others as new texts. */
export interface OpenDocumentEditing {
  /** Applies edits to the shown document's editor as one undoable step; false if not shown. */
  applyInEditor(documentId: number, edits: FileEdits["edits"]): boolean;
  documentText(id: number): string | undefined;
  setDocumentValue(id: number, value: string): void;
}

/**
 * Applies a rename's edits: open documents through the editor (undoable), files that are not open
 * written only after the person confirmed the list of them; declining changes nothing. Resolves
 * to whether the rename was applied.
 */
export async function applyRename(
  store: Slice<TabsState & FrameState & Pick<ExplorerState, "root">>,
  services: WorkbenchServices,
  files: readonly FileEdits[],
  unsupported: readonly string[],
  editing: OpenDocumentEditing,
): Promise<boolean> {
  const set = store.setState;
  const get = store.getState;
  if (unsupported.length > 0) {
    set({ notice: { key: "lsp.renameUnsupported" } });
    return false;
  }
  const { open, closed } = splitByOpen(files, get().tabs);
  if (closed.length > 0) {
    const question = [
      services.text("lsp.renameClosedFiles"),
      ...closed.map((file) => shownPath(file.path, get().root)),
      "",
      services.text("lsp.renameConfirm"),
    ].join("\n");
    if (!services.confirmer.confirm(question)) return false;
  }
  const failures: string[] = [];
  for (const file of open) {
    if (editing.applyInEditor(file.documentId, file.edits)) continue;
    const text = editing.documentText(file.documentId);
    if (text === undefined) continue;
    const outcome = applyTextEdits(text, file.edits);
    if ("error" in outcome) failures.push(`${file.path}: ${outcome.error}`);
    else editing.setDocumentValue(file.documentId, outcome.text);
  }
  for (const file of closed) {
    try {
      const read = await services.backend.invoke("read_text_file", { path: file.path });
      const outcome = applyTextEdits(read.content, file.edits);
      if ("error" in outcome) {
        failures.push(`${file.path}: ${outcome.error}`);
        continue;
      }
      // Written only over the text the edits were made for.
      await services.backend.invoke("write_text_file", {
        path: file.path,
        content: outcome.text,
        expectedVersion: read.version,
      });
    } catch (failure) {
      failures.push(
        `${file.path}: ${failure instanceof Error ? failure.message : String(failure)}`,
      );
    }
  }
  if (failures.length > 0) set({ notice: { text: failures.join("\n") } });
  return true;
}
