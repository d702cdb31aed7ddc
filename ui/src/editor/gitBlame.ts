import { store } from "../app/store";
import { t } from "../i18n/texts";
import { hostBackend } from "../services/backend";
import { afterNextFrame } from "../services/afterFrame";
import { hostStreams, type Subscription } from "../services/streams";
import { isModified } from "../state/documents";
import {
  addBlameGroups,
  blameColumnText,
  blameLineText,
  blameOfLine,
  emptyBlame,
  isUncommitted,
  type BlameTable,
} from "../state/blame";
import { monaco } from "./monaco";
import "./gitBlame.css";

// Blame in the editor: the current line's author, date and summary faintly at its end, every
// line's commit beside it on demand, and the commit's message and diff on hover. It is Git's view
// of the file as saved: once the document is edited the line-end words wait for the next save.

type Editor = monaco.editor.IStandaloneCodeEditor;

/** Quiet time after the cursor moved before its line's words are drawn. */
const LINE_DELAY_MS = 150;
/** A commit's diff shown on hover is cut to this many lines. */
const HOVER_DIFF_LINES = 40;

/** What the hover needs of each editor's blame, by model. */
const hovered = new WeakMap<
  monaco.editor.ITextModel,
  { path: string; table: () => BlameTable | null; annotatedLine: () => number | null }
>();
let hoverRegistered = false;

function folderOf(path: string): string {
  const slash = path.lastIndexOf("/");
  return slash <= 0 ? "/" : path.slice(0, slash);
}

function registerHover(): void {
  if (hoverRegistered) return;
  hoverRegistered = true;
  monaco.languages.registerHoverProvider("*", {
    async provideHover(model, position) {
      const blame = hovered.get(model);
      const table = blame?.table() ?? null;
      if (blame === undefined || table === null) return null;
      if (blame.annotatedLine() !== position.lineNumber) return null;
      if (position.column < model.getLineMaxColumn(position.lineNumber)) return null;
      const commit = blameOfLine(table, position.lineNumber);
      if (commit === null || isUncommitted(commit.hash)) return null;
      let shown: string;
      try {
        shown = await hostBackend.invoke("git_show_commit", {
          root: folderOf(blame.path),
          commit: commit.hash,
          path: blame.path,
        });
      } catch {
        return null;
      }
      const lines = shown.split("\n");
      const cut =
        lines.length > HOVER_DIFF_LINES ? [...lines.slice(0, HOVER_DIFF_LINES), "…"] : lines;
      return {
        range: new monaco.Range(position.lineNumber, 1, position.lineNumber, position.column),
        contents: [
          { value: "```diff\n" + cut.join("\n").replaceAll("```", "`\u200b``") + "\n```" },
        ],
      };
    },
  });
}

export function attachBlame(editor: Editor, model: monaco.editor.ITextModel, path: string) {
  const lineWords = editor.createDecorationsCollection();
  const columns = editor.createDecorationsCollection();
  let table: BlameTable | null = null;
  let subscription: Subscription | null = null;
  let generation = 0;
  let disposed = false;
  let annotatedLine: number | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;

  // Git's lines are those of the file as saved; while the document differs, they may not match.
  const edited = () => {
    const doc = store.getState().tabs.find((entry) => entry.path === path);
    return doc !== undefined && isModified(doc);
  };

  const wanted = () => {
    const state = store.getState();
    return state.gitBlameLine || state.gitBlameFile;
  };

  const drawLine = () => {
    const state = store.getState();
    const line = editor.getPosition()?.lineNumber ?? null;
    const commit = table !== null && line !== null ? blameOfLine(table, line) : null;
    if (!state.gitBlameLine || edited() || commit === null || line === null) {
      if (annotatedLine !== null) lineWords.clear();
      annotatedLine = null;
      return;
    }
    const words = blameLineText(
      commit,
      Date.now(),
      state.locale,
      t(state.locale, "git.notCommitted"),
    );
    const end = model.getLineMaxColumn(line);
    lineWords.set([
      {
        range: new monaco.Range(line, end, line, end),
        // An empty range shows its injected text only when told to.
        options: {
          showIfCollapsed: true,
          after: { content: `\u2003\u2003${words}`, inlineClassName: "git-blame-line" },
        },
      },
    ]);
    annotatedLine = line;
  };

  const drawColumns = () => {
    const state = store.getState();
    if (!state.gitBlameFile || table === null || edited()) {
      columns.clear();
      return;
    }
    const known = table;
    const count = model.getLineCount();
    const all: monaco.editor.IModelDeltaDecoration[] = [];
    for (let line = 1; line <= count; line++) {
      all.push({
        range: new monaco.Range(line, 1, line, 1),
        options: {
          showIfCollapsed: true,
          before: {
            content: blameColumnText(blameOfLine(known, line), state.locale),
            inlineClassName: "git-blame-column",
          },
        },
      });
    }
    columns.set(all);
  };

  const scheduleLine = () => {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      drawLine();
      if (columns.length === 0 && store.getState().gitBlameFile) drawColumns();
    }, LINE_DELAY_MS);
  };

  const load = async () => {
    const mine = ++generation;
    void subscription?.end();
    subscription = null;
    table = null;
    if (!wanted()) {
      drawLine();
      drawColumns();
      return;
    }
    const gathering = emptyBlame();
    try {
      const opened = await hostStreams.open(
        "git_blame_start",
        {
          event: (event) => {
            if (mine !== generation) return;
            addBlameGroups(gathering, event.groups);
            table = gathering;
            scheduleLine();
          },
          end: () => {
            if (mine === generation) drawColumns();
          },
        },
        { path },
      );
      if (disposed || mine !== generation) void opened.end();
      else subscription = opened;
    } catch {
      // Outside a repository, or a file Git does not know: no blame, and nothing to say.
    }
  };

  registerHover();
  hovered.set(model, { path, table: () => table, annotatedLine: () => annotatedLine });

  const cursor = editor.onDidChangeCursorPosition(scheduleLine);
  // An edit takes the words away at once (they may name the wrong line now); they come back with
  // the next cursor move once the document is as saved again.
  const content = model.onDidChangeContent(() => {
    if (annotatedLine !== null) lineWords.clear();
    annotatedLine = null;
    if (columns.length > 0) columns.clear();
  });
  const unsubscribe = store.subscribe((next, previous) => {
    const doc = next.tabs.find((entry) => entry.path === path);
    const before = previous.tabs.find((entry) => entry.path === path);
    const turnedOn =
      (next.gitBlameLine && !previous.gitBlameLine) ||
      (next.gitBlameFile && !previous.gitBlameFile);
    if (doc?.version !== before?.version || (turnedOn && table === null)) {
      void load();
      return;
    }
    if (next.gitBlameLine !== previous.gitBlameLine) drawLine();
    if (next.gitBlameFile !== previous.gitBlameFile) drawColumns();
  });
  // Git blames the file after the editor's first frame: a large file is shown without waiting
  // for it.
  const cancelFirstLoad = afterNextFrame(() => void load());

  return {
    dispose: () => {
      disposed = true;
      cancelFirstLoad();
      generation++;
      if (timer !== null) clearTimeout(timer);
      void subscription?.end();
      cursor.dispose();
      content.dispose();
      unsubscribe();
      hovered.delete(model);
    },
  };
}
