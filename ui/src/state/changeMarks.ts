import type { Backend } from "../services/backend";
import type { Timers } from "../services/timers";
import { lineChanges, splitLines, type LineChange } from "./lineDiff";

// When the change marks of one shown document are brought up to date, and against what: the
// index text is read again after a stage, a commit, a switch or a change on disk, and the diff
// runs some quiet time after the last key. With the marks turned off (a preference) none of that
// runs: no index text is read, no timer is set and the diff is ended; only a file in conflict
// still has its blocks drawn again after an edit, and whether it is in conflict is asked from the
// operation in progress.

/** Quiet time after an edit before the marks are brought up to date. */
export const MARKS_DELAY_MS = 300;

/** What the marks need of the editor showing the document. */
export interface MarksHost {
  text(): string;
  version(): number;
  /** Draws these changes as marks (none: no marks). */
  draw(changes: LineChange[]): void;
  /** Draws the conflict blocks of the text, or none when the file is not in conflict. */
  drawConflicts(conflicted: boolean): void;
  /** The changes from `index` to the text as it is now, away from the typing path. */
  diff(index: string): Promise<LineChange[]>;
  /** Ends whatever runs the diff away from the page. */
  stopDiff(): void;
}

export interface ChangeMarks {
  /** The document's text changed. */
  edited(): void;
  /** Reads again what the marks compare with (focus, a save, a change in the Git view). */
  refresh(): Promise<void>;
  setEnabled(on: boolean): void;
  enabled(): boolean;
  /** The changes as the text is now, computed here if the last diff is older than the text. */
  current(): { oldLines: string[]; newLines: string[]; list: LineChange[] };
  /** The changes last drawn. */
  drawn(): LineChange[];
  /** Brings the marks up to date now. */
  update(): Promise<void>;
  dispose(): void;
}

export function changeMarks(
  host: MarksHost,
  backend: Backend,
  timers: Timers,
  file: { folder: string; path: string },
  enabledAtStart: boolean,
): ChangeMarks {
  let enabled = enabledAtStart;
  let index: string | null = null;
  /** The index blob `index` was read from: asked again, the back end sends its text only if new. */
  let indexObject = "";
  let conflicted = false;
  let changes: LineChange[] = [];
  let changesVersion = -1;
  let timer: number | null = null;
  let fetching = 0;
  let disposed = false;

  const update = async () => {
    timer = null;
    if (disposed) return;
    host.drawConflicts(conflicted);
    if (!enabled || index === null) {
      changes = [];
      changesVersion = host.version();
      host.draw(changes);
      return;
    }
    const version = host.version();
    const found = await host.diff(index);
    // A newer edit has its own update; marks turned off meanwhile are not drawn.
    if (disposed || !enabled || version !== host.version()) return;
    changes = found;
    changesVersion = version;
    host.draw(changes);
  };

  const schedule = (delay = MARKS_DELAY_MS) => {
    if (timer !== null) timers.clearTimeout(timer);
    timer = timers.setTimeout(() => void update(), delay);
  };

  const refresh = async () => {
    const ticket = ++fetching;
    const marking = enabled;
    let next: string | null = null;
    let nextObject = "";
    let nowConflicted = conflicted;
    try {
      if (marking) {
        const held = index;
        const entry = await backend.invoke(
          "git_index_text",
          held === null ? file : { ...file, known: indexObject },
        );
        if (entry.state === "text") {
          next = entry.text;
          nextObject = entry.object;
        } else if (entry.state === "unchanged") {
          next = held;
          nextObject = entry.object;
        }
        nowConflicted = entry.state === "conflicted";
      } else {
        const operation = await backend.invoke("git_operation", { root: file.folder });
        nowConflicted = operation.conflicts.includes(file.path);
      }
    } catch {
      // No repository, no Git, a folder that went away: no marks, and nothing to report.
      next = null;
    }
    if (disposed || ticket !== fetching || marking !== enabled) return;
    const conflictChanged = nowConflicted !== conflicted;
    conflicted = nowConflicted;
    if (conflictChanged) changesVersion = -1;
    if (!marking) {
      if (conflictChanged) schedule(0);
      return;
    }
    if (next === index && changesVersion === host.version()) return;
    index = next;
    indexObject = next === null ? "" : nextObject;
    schedule(0);
  };

  const stopTimer = () => {
    if (timer !== null) timers.clearTimeout(timer);
    timer = null;
  };

  return {
    edited: () => {
      if (enabled || conflicted) schedule();
    },
    refresh,
    setEnabled: (on) => {
      if (on === enabled || disposed) return;
      enabled = on;
      fetching++; // what is being read was asked for the other way
      if (!on) {
        stopTimer();
        index = null;
        indexObject = "";
        changes = [];
        changesVersion = -1;
        host.draw(changes);
        host.stopDiff();
      }
      void refresh();
    },
    enabled: () => enabled,
    current: () => {
      if (!enabled || index === null) return { oldLines: [], newLines: [], list: [] };
      const oldLines = splitLines(index ?? "");
      const newLines = splitLines(host.text());
      if (changesVersion !== host.version()) {
        changes = lineChanges(oldLines, newLines);
        changesVersion = host.version();
        host.draw(changes);
      }
      return { oldLines, newLines, list: changes };
    },
    drawn: () => changes,
    update,
    dispose: () => {
      disposed = true;
      stopTimer();
    },
  };
}
