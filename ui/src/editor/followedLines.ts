import { touchLines, type Dirty, type LinePatch } from "../state/lineSync";
import type { monaco } from "./monaco";

// Follows which lines of a model its edits touch, so the diff worker's copy of them is brought up
// to date with those lines alone; the whole text goes only to a worker that has no copy yet, or
// after an edit that cannot be followed line by line (several changes at once, a new end of line).

let nextId = 0;

export interface FollowedLines {
  /** Names the copy in the worker. */
  readonly id: number;
  /**
   * What brings the copy of worker number `run` up to the text as it is now: the whole text, the
   * edited lines, or nothing when nothing changed.
   */
  update(run: number): { text?: string; patch?: LinePatch };
  /** The whole text (the diff then runs on the page's thread). */
  text(): string;
  dispose(): void;
}

export function followLines(model: monaco.editor.ITextModel): FollowedLines {
  let dirty: Dirty = "all";
  let sentTo = -1;
  let count = model.getLineCount();
  const listener = model.onDidChangeContent((event) => {
    const before = count;
    count = model.getLineCount();
    if (dirty === "all") return;
    const only = event.changes.length === 1 ? event.changes[0] : undefined;
    dirty =
      event.isFlush || only === undefined
        ? "all"
        : touchLines(dirty, only.range.startLineNumber, only.range.endLineNumber, before);
  });
  return {
    id: nextId++,
    update: (run) => {
      const was = dirty;
      dirty = "none";
      if (run !== sentTo || was === "all") {
        sentTo = run;
        return { text: model.getValue() };
      }
      if (was === "none") return {};
      const eol = model.getEOL();
      const lines: string[] = [];
      for (let line = was.start + 1; line <= count - was.keepEnd; line++) {
        lines.push(model.getLineContent(line) + (line < count ? eol : ""));
      }
      return { patch: { start: was.start, keepEnd: was.keepEnd, lines } };
    },
    text: () => model.getValue(),
    dispose: () => listener.dispose(),
  };
}
