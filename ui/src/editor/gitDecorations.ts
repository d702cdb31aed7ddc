import { actions, store } from "../app/store";
import { hostBackend } from "../services/backend";
import { afterNextFrame } from "../services/afterFrame";
import { t } from "../i18n/texts";
import {
  conflictCompareTexts,
  findConflicts,
  resolveConflict,
  type Resolution,
} from "../state/conflicts";
import { changeAtLine, hunkPatch, nextChange, revertEdit } from "../state/gitHunks";
import { changeMarks } from "../state/changeMarks";
import { lineChanges, lineMarks, splitLines, type LineChange } from "../state/lineDiff";
import { windowTimers } from "../services/timers";
import { followLines, type FollowedLines } from "./followedLines";
import LineDiffWorker from "./lineDiff.worker?worker";
import { monaco } from "./monaco";
import "./gitMarks.css";

// The change marks of a document in a Git work tree: added, modified and deleted lines against
// the index in the margin and the overview ruler, and each hunk shown inline on a click with
// "stage" and "revert". The diff runs in a worker some time after the last key; typing only
// restarts a timer. With the marks turned off (a preference) none of that runs: no index text is
// read, no timer is set and the worker is ended; only a file in conflict keeps its blocks.

type Editor = monaco.editor.IStandaloneCodeEditor;

let worker: Worker | null = null;
let workerIndex: string | null = null;
/** Counts the workers started: each new one is sent a document's whole text first. */
let workerRun = 0;
let nextSeq = 0;
/** Answers the worker owes, by request; null: compute it here after all. */
const waiting = new Map<number, (changes: LineChange[] | null) => void>();

let workerFailed = false;

/** Ends the worker; what it still owes is answered with no changes. */
function stopWorker() {
  worker?.terminate();
  worker = null;
  workerIndex = null;
  const asked = [...waiting.values()];
  waiting.clear();
  for (const answer of asked) answer([]);
}

/** The worker forgets its copy of a document's lines. */
function dropFromWorker(doc: FollowedLines) {
  worker?.postMessage({ drop: doc.id });
}

/**
 * The changes from `index` to the document's text as it is now, computed in the worker (here only
 * if it cannot run), which is sent only the lines edited since its last diff of the document.
 */
function diffAway(index: string, doc: FollowedLines): Promise<LineChange[]> {
  const here = () => Promise.resolve(lineChanges(splitLines(index), splitLines(doc.text())));
  if (workerFailed) return here();
  try {
    if (worker === null) {
      worker = new LineDiffWorker();
      workerRun++;
    }
  } catch {
    workerFailed = true;
    return here();
  }
  const running = worker;
  running.onerror = () => {
    // A worker that cannot load: what it was asked is answered here, and from now on all is.
    workerFailed = true;
    worker = null;
    running.terminate();
    const asked = [...waiting.values()];
    waiting.clear();
    for (const answer of asked) answer(null);
  };
  running.onmessage = (event: MessageEvent<{ seq: number; changes: LineChange[] }>) => {
    waiting.get(event.data.seq)?.(event.data.changes);
    waiting.delete(event.data.seq);
  };
  const seq = nextSeq++;
  const sendIndex = workerIndex !== index;
  workerIndex = index;
  running.postMessage({
    seq,
    doc: doc.id,
    ...(sendIndex ? { index } : {}),
    ...doc.update(workerRun),
  });
  return new Promise<LineChange[] | null>((resolve) => waiting.set(seq, resolve)).then(
    (changes) => changes ?? lineChanges(splitLines(index), splitLines(doc.text())),
  );
}

function folderOf(path: string): string {
  const slash = path.lastIndexOf("/");
  return slash <= 0 ? "/" : path.slice(0, slash);
}

const MARK_CLASSES: Record<LineChange["kind"], string> = {
  added: "git-mark git-mark-added",
  modified: "git-mark git-mark-modified",
  deleted: "git-mark git-mark-deleted",
};
const RULER_COLOURS: Record<LineChange["kind"], string> = {
  added: "#3fb95080",
  modified: "#4c9bf080",
  deleted: "#f8514980",
};

export interface GitMarks {
  /** Moves the cursor to the next or previous change. */
  goToChange(forward: boolean): void;
  /** Shows the hunk at the cursor inline, or the next or previous one from the cursor. */
  showHunk(direction: "here" | "next" | "previous"): void;
  dispose(): void;
}

export function attachGitMarks(editor: Editor, model: monaco.editor.ITextModel, path: string) {
  const folder = folderOf(path);
  const decorations = editor.createDecorationsCollection();
  let zone: { id: string; change: number; node: HTMLElement } | null = null;
  const conflictDecorations = editor.createDecorationsCollection();
  let conflictZones: string[] = [];
  let conflictKey = "";

  const text = (key: Parameters<typeof t>[1]) => t(store.getState().locale, key);

  // The kinds of the marks last set, in order; their lines are where the editor has moved them.
  let drawnKinds: LineChange["kind"][] = [];
  const draw = (changes: LineChange[]) => {
    const next = lineMarks(changes);
    // Marks the same as those shown are not set again: nothing in the margin or the overview
    // ruler is drawn anew for them.
    const shown = decorations.getRanges();
    const same =
      shown.length === next.length &&
      next.every(
        (mark, which) =>
          mark.kind === drawnKinds[which] &&
          shown[which].startLineNumber === mark.startLine &&
          shown[which].endLineNumber === mark.endLine,
      );
    if (!same) setMarks(next);
    document.documentElement.dataset.gitMarks = String(model.getVersionId());
    // A shown hunk follows the text: it closes when its change is gone.
    if (zone !== null && zone.change >= changes.length) closeZone();
  };
  const setMarks = (next: ReturnType<typeof lineMarks>) => {
    drawnKinds = next.map((mark) => mark.kind);
    decorations.set(
      next.map((mark) => ({
        range: new monaco.Range(mark.startLine, 1, mark.endLine, 1),
        options: {
          isWholeLine: true,
          linesDecorationsClassName: MARK_CLASSES[mark.kind],
          overviewRuler: {
            color: RULER_COLOURS[mark.kind],
            position: monaco.editor.OverviewRulerLane.Left,
          },
        },
      })),
    );
  };

  const followed = followLines(model);
  const marks = changeMarks(
    {
      text: () => model.getValue(),
      version: () => model.getVersionId(),
      draw,
      drawConflicts: (conflicted) => drawConflicts(conflicted),
      diff: (index) => diffAway(index, followed),
      stopDiff: stopWorker,
    },
    hostBackend,
    windowTimers,
    { folder, path },
    store.getState().gitChangeMarks,
  );
  const currentChanges = marks.current;

  const closeZone = () => {
    if (zone === null) return;
    const id = zone.id;
    zone = null;
    editor.changeViewZones((access) => access.removeZone(id));
    delete document.documentElement.dataset.gitHunk;
  };

  const button = (label: string, name: string, run: () => void) => {
    const element = document.createElement("button");
    element.type = "button";
    element.className = `git-hunk-button git-hunk-${name}`;
    element.textContent = label;
    element.title = label;
    element.addEventListener("click", (event) => {
      event.preventDefault();
      run();
    });
    return element;
  };

  const openZone = (which: number) => {
    closeZone();
    const { oldLines, newLines, list } = currentChanges();
    const change = list[which];
    if (change === undefined) return;
    const mark = lineMarks([change])[0];
    const node = document.createElement("div");
    node.className = "git-hunk";
    fitZone(node);
    // The hunk's own controls take their clicks; the editor does not move its cursor for them.
    node.addEventListener("mousedown", (event) => event.stopPropagation());
    const bar = document.createElement("div");
    bar.className = "git-hunk-bar";
    const title = document.createElement("span");
    title.className = "git-hunk-title";
    title.textContent = text("changes.hunkTitle")
      .replace("{n}", String(which + 1))
      .replace("{count}", String(list.length));
    bar.append(
      title,
      button(text("changes.stage"), "stage", () => void stageHunk(which)),
      button(text("changes.revert"), "revert", () => revertHunk(which)),
      button("↑", "previous", () => step(false)),
      button("↓", "next", () => step(true)),
      button("×", "close", closeZone),
    );
    bar.querySelector(".git-hunk-previous")?.setAttribute("title", text("changes.previous"));
    bar.querySelector(".git-hunk-next")?.setAttribute("title", text("changes.next"));
    bar.querySelector(".git-hunk-close")?.setAttribute("title", text("changes.close"));
    const lines = document.createElement("div");
    lines.className = "git-hunk-lines";
    const font = editor.getOption(monaco.editor.EditorOption.fontInfo);
    lines.style.fontFamily = font.fontFamily;
    lines.style.fontSize = `${font.fontSize}px`;
    lines.style.lineHeight = `${font.lineHeight}px`;
    const row = (kind: "old" | "new", line: string) => {
      const element = document.createElement("div");
      element.className = `git-hunk-${kind}`;
      element.textContent = (kind === "old" ? "- " : "+ ") + line.replace(/\r?\n$/, "");
      lines.append(element);
    };
    for (const line of oldLines.slice(change.oldStart, change.oldEnd)) row("old", line);
    for (const line of newLines.slice(change.newStart, change.newEnd)) row("new", line);
    node.append(bar, lines);
    const shown = change.oldEnd - change.oldStart + change.newEnd - change.newStart;
    const afterLineNumber = change.kind === "deleted" ? change.newStart : mark.endLine;
    editor.changeViewZones((access) => {
      const id = access.addZone({
        afterLineNumber,
        heightInLines: 1.6 + Math.min(shown, 12),
        domNode: node,
      });
      zone = { id, change: which, node };
    });
    editor.revealLineInCenterIfOutsideViewport(afterLineNumber + 1);
    document.documentElement.dataset.gitHunk = String(which);
  };

  // The zone spans the text's width, not the scrolled content's, so its controls stay in view.
  const fitZone = (node: HTMLElement) => {
    const layout = editor.getLayoutInfo();
    node.style.width = `${Math.max(0, layout.contentWidth - layout.verticalScrollbarWidth)}px`;
  };
  const layoutListener = editor.onDidLayoutChange(() => {
    if (zone !== null) fitZone(zone.node);
  });

  const step = (forward: boolean) => {
    const { list } = currentChanges();
    if (list.length === 0) return closeZone();
    const from = zone?.change ?? -1;
    const which =
      zone === null
        ? nextChange(list, editor.getPosition()?.lineNumber ?? 1, forward)
        : (from + (forward ? 1 : list.length - 1)) % list.length;
    const mark = lineMarks([list[which]])[0];
    editor.setPosition({ lineNumber: mark.startLine, column: 1 });
    openZone(which);
  };

  const stageHunk = async (which: number) => {
    const { oldLines, newLines, list } = currentChanges();
    const change = list[which];
    if (change === undefined) return;
    const hunks = hunkPatch(oldLines, newLines, change);
    try {
      await hostBackend.invoke("git_stage_hunks", { folder, path, hunks });
    } catch (failure) {
      store.setState({
        notice: { text: failure instanceof Error ? failure.message : String(failure) },
      });
      return;
    }
    closeZone();
    await marks.refresh();
    if (store.getState().sidebarView === "git") void actions.git.refreshGit();
  };

  const revertHunk = (which: number) => {
    const { oldLines, newLines, list } = currentChanges();
    const change = list[which];
    if (change === undefined) return;
    const edit = revertEdit(oldLines, newLines, change);
    const start = model.getPositionAt(edit.start);
    const end = model.getPositionAt(edit.end);
    closeZone();
    editor.pushUndoStop();
    editor.executeEdits("git-revert", [
      {
        range: new monaco.Range(start.lineNumber, start.column, end.lineNumber, end.column),
        text: edit.text,
        forceMoveMarkers: true,
      },
    ]);
    editor.pushUndoStop();
    editor.focus();
  };

  /** Colours each conflict block by side and puts its actions above it. */
  const drawConflicts = (conflicted: boolean) => {
    const lines = conflicted ? splitLines(model.getValue()) : [];
    const blocks = findConflicts(lines);
    const range = (from: number, to: number) => new monaco.Range(from + 1, 1, to + 1, 1);
    const line = (from: number, to: number, className: string, colour?: string) => ({
      range: range(from, to),
      options: {
        isWholeLine: true,
        className,
        ...(colour === undefined
          ? {}
          : { overviewRuler: { color: colour, position: monaco.editor.OverviewRulerLane.Full } }),
      },
    });
    conflictDecorations.set(
      blocks.flatMap((block) => {
        const currentEnd = block.base >= 0 ? block.base : block.separator;
        const parts = [
          line(block.start, block.start, "git-conflict-marker git-conflict-current-marker"),
          line(block.separator, block.separator, "git-conflict-marker"),
          line(block.end, block.end, "git-conflict-marker git-conflict-incoming-marker"),
        ];
        if (currentEnd > block.start + 1) {
          parts.push(line(block.start + 1, currentEnd - 1, "git-conflict-current", "#4c9bf0aa"));
        }
        if (block.base >= 0) {
          parts.push(line(block.base, block.separator - 1, "git-conflict-base"));
        }
        if (block.end > block.separator + 1) {
          parts.push(
            line(block.separator + 1, block.end - 1, "git-conflict-incoming", "#3fb950aa"),
          );
        }
        return parts;
      }),
    );
    const key = blocks.map((block) => `${block.start}:${block.end}`).join(",");
    if (key !== conflictKey) {
      conflictKey = key;
      editor.changeViewZones((access) => {
        for (const id of conflictZones) access.removeZone(id);
        conflictZones = blocks.map((block, which) =>
          access.addZone({
            afterLineNumber: block.start,
            heightInLines: 1.4,
            domNode: conflictActions(which),
          }),
        );
      });
    }
    document.documentElement.dataset.gitConflicts = String(blocks.length);
  };

  const conflictActions = (which: number) => {
    const node = document.createElement("div");
    node.className = "git-conflict-actions";
    node.addEventListener("mousedown", (event) => event.stopPropagation());
    fitZone(node);
    const choices: [Resolution, Parameters<typeof t>[1]][] = [
      ["current", "changes.acceptCurrent"],
      ["incoming", "changes.acceptIncoming"],
      ["both", "changes.acceptBoth"],
    ];
    for (const [resolution, key] of choices) {
      node.append(button(text(key), `accept-${resolution}`, () => accept(which, resolution)));
    }
    node.append(button(text("changes.compareSides"), "compare", () => compare(which)));
    return node;
  };

  /** The block's current side against its incoming side in a diff tab. */
  const compare = (which: number) => {
    const lines = splitLines(model.getValue());
    const block = findConflicts(lines)[which];
    if (block === undefined) return;
    actions.gitDiffTabs.openConflictDiff(path, {
      block: which,
      ...conflictCompareTexts(lines, block),
    });
  };

  /** Settles one conflict block as one undoable edit. */
  const accept = (which: number, resolution: Resolution) => {
    const lines = splitLines(model.getValue());
    const block = findConflicts(lines)[which];
    if (block === undefined) return;
    const edit = resolveConflict(lines, block, resolution);
    const offset = (line: number) =>
      lines.slice(0, line).reduce((sum, each) => sum + each.length, 0);
    const start = model.getPositionAt(offset(edit.startLine));
    const end = model.getPositionAt(offset(edit.endLine));
    editor.pushUndoStop();
    editor.executeEdits("git-conflict", [
      {
        range: new monaco.Range(start.lineNumber, start.column, end.lineNumber, end.column),
        text: edit.text,
        forceMoveMarkers: true,
      },
    ]);
    editor.pushUndoStop();
    editor.focus();
  };

  const contentListener = model.onDidChangeContent(marks.edited);
  const mouseListener = editor.onMouseDown((event) => {
    if (event.target.type !== monaco.editor.MouseTargetType.GUTTER_LINE_DECORATIONS) return;
    const line = event.target.position?.lineNumber;
    if (line === undefined) return;
    const which = changeAtLine(marks.drawn(), line);
    if (which < 0) return;
    if (zone?.change === which) closeZone();
    else openZone(which);
  });
  // Escape closes a shown hunk while the keys are the editor's or its controls' (a click on a
  // control may leave the focus on the page itself).
  const onEscape = (event: KeyboardEvent) => {
    if (zone === null || event.key !== "Escape") return;
    const focused = document.activeElement;
    const ours =
      editor.hasTextFocus() ||
      zone.node.contains(focused) ||
      focused === null ||
      focused === document.body;
    if (!ours) return;
    event.preventDefault();
    event.stopPropagation();
    closeZone();
    editor.focus();
  };
  window.addEventListener("keydown", onEscape, { capture: true });

  const onFocus = () => void marks.refresh();
  window.addEventListener("focus", onFocus);
  const unsubscribe = store.subscribe((next, previous) => {
    if (next.gitChangeMarks !== previous.gitChangeMarks) {
      if (!next.gitChangeMarks) closeZone();
      marks.setEnabled(next.gitChangeMarks);
    }
    const doc = next.tabs.find((entry) => entry.path === path);
    const before = previous.tabs.find((entry) => entry.path === path);
    if (next.gitOverview !== previous.gitOverview || doc?.version !== before?.version) {
      void marks.refresh();
    }
  });
  // The index is read (and the text diffed against it) after the editor's first frame: a large
  // file is shown without waiting for Git.
  const cancelFirstLook = afterNextFrame(() => void marks.refresh());

  const gitMarks: GitMarks = {
    goToChange: (forward) => {
      const { list } = currentChanges();
      const which = nextChange(list, editor.getPosition()?.lineNumber ?? 1, forward);
      if (which < 0) return;
      const mark = lineMarks([list[which]])[0];
      editor.setPosition({ lineNumber: mark.startLine, column: 1 });
      editor.revealLineInCenterIfOutsideViewport(mark.startLine);
    },
    showHunk: (direction) => {
      if (direction !== "here") return step(direction === "next");
      const { list } = currentChanges();
      const which = changeAtLine(list, editor.getPosition()?.lineNumber ?? 1);
      if (which >= 0) openZone(which);
    },
    dispose: () => {
      cancelFirstLook();
      marks.dispose();
      followed.dispose();
      dropFromWorker(followed);
      closeZone();
      decorations.clear();
      drawnKinds = [];
      conflictDecorations.clear();
      editor.changeViewZones((access) => {
        for (const id of conflictZones) access.removeZone(id);
      });
      delete document.documentElement.dataset.gitConflicts;
      contentListener.dispose();
      mouseListener.dispose();
      layoutListener.dispose();
      window.removeEventListener("keydown", onEscape, { capture: true });
      window.removeEventListener("focus", onFocus);
      unsubscribe();
      delete document.documentElement.dataset.gitMarks;
    },
  };
  return gitMarks;
}
