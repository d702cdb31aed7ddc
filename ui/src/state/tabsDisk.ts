import type { TextFile } from "../services/records";
import { isModified, type Document } from "./documents";
import { showError, type FrameState } from "./frame";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// Open documents and their files on disk: a change made outside the editor reaches an unmodified
// document, a modified one asks (the changed-on-disk bar), and a file that is gone is marked.

/** What the disk's side needs of the tabs' own actions. */
export interface DiskShared {
  /** Documents being written: the watch reports their own save, which is no outside change. */
  saving: ReadonlySet<number>;
  updateDocument(id: number, change: Partial<Document>): void;
  /** Saves over the document's file; `overwrite` regardless of a change on disk. */
  saveDocument(id: number, overwrite: boolean): Promise<boolean>;
  /** Takes the shown editor's text into its document. */
  syncLiveText(): void;
}

export function diskActions(
  store: Slice<{ tabs: Document[] } & FrameState>,
  services: WorkbenchServices,
  shared: DiskShared,
) {
  const get = store.getState;
  const { backend } = services;

  /**
   * Compares a document with its file: an unmodified document takes the file's new text (as one
   * undoable edit in its editor); a modified one gets the changed-on-disk bar; a document whose
   * file is gone is marked.
   */
  const checkDisk = async (id: number): Promise<void> => {
    shared.syncLiveText();
    const doc = get().tabs.find((entry) => entry.id === id);
    if (doc === undefined || doc.path === null || shared.saving.has(id)) return;
    let file: TextFile;
    try {
      file = await backend.invoke("read_text_file", { path: doc.path });
    } catch {
      const version = await backend
        .invoke("text_file_version", { path: doc.path })
        .catch(() => null);
      if (version === "missing") shared.updateDocument(id, { disk: "deleted" });
      return;
    }
    const now = get().tabs.find((entry) => entry.id === id);
    if (now === undefined) return;
    if (file.version === now.version || file.content === now.savedValue) {
      // Our own save, or a touch: the document is what the disk holds.
      shared.updateDocument(id, { version: file.version, disk: undefined });
    } else if (file.content === now.value) {
      // The disk has the editor's text already (written by another program, or a save of ours
      // reported before it was noted): nothing to choose between.
      shared.updateDocument(id, {
        savedValue: file.content,
        modified: false,
        version: file.version,
        disk: undefined,
      });
    } else if (!isModified(now)) {
      shared.updateDocument(id, {
        value: file.content,
        savedValue: file.content,
        modified: false,
        version: file.version,
        disk: undefined,
      });
    } else {
      shared.updateDocument(id, { disk: "changed" });
    }
  };

  return {
    /**
     * Files changed on disk (a watch's report; `all`: anything may have changed). Open documents
     * of those files, or under those folders, look at the disk again.
     */
    filesChanged: async (paths: readonly string[], all = false): Promise<void> => {
      const touched = (path: string) =>
        all || paths.some((changed) => path === changed || path.startsWith(changed + "/"));
      for (const doc of get().tabs) {
        if (doc.path !== null && touched(doc.path)) await checkDisk(doc.id);
      }
    },

    checkDisk,
    /** The bar's "Load from disk": the document takes the file's text, its own changes undone. */
    loadFromDisk: async (id: number): Promise<void> => {
      const doc = get().tabs.find((entry) => entry.id === id);
      if (doc === undefined || doc.path === null) return;
      try {
        const file = await backend.invoke("read_text_file", { path: doc.path });
        shared.updateDocument(id, {
          value: file.content,
          savedValue: file.content,
          modified: false,
          version: file.version,
          disk: undefined,
        });
      } catch (failure) {
        showError(store, failure);
      }
    },

    /** The bar's "Keep mine": the document's text is written over what the disk holds. */
    keepMine: (id: number): Promise<boolean> => shared.saveDocument(id, true),

    /** The disk's text of a document's file, to compare with; null when it cannot be read. */
    diskText: async (id: number): Promise<string | null> => {
      const doc = get().tabs.find((entry) => entry.id === id);
      if (doc?.path == null) return null;
      try {
        return (await backend.invoke("read_text_file", { path: doc.path })).content;
      } catch {
        return null;
      }
    },
  };
}
