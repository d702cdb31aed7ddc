import "./debugging.css";
import { actions, store } from "../app/store";
import { folderBreakpoints, stoppedPlace } from "../state/debug";
import { inlineValues } from "../state/debugInline";
import type { WorkbenchState } from "../state/workbench";
import { monaco } from "./monaco";

// Debugging in the editor: breakpoints in the margin left of the line numbers (a click adds or
// removes one; they follow edits), the line where the program stopped, the values of the
// frame's variables faintly at the end of their lines, and a name's value on hover while stopped.

let hoverRegistered = false;

/** A name's value while the program is stopped, for every language. */
function registerHover() {
  if (hoverRegistered) return;
  hoverRegistered = true;
  monaco.languages.registerHoverProvider("*", {
    provideHover: async (model, position) => {
      if (store.getState().debugPhase !== "stopped") return null;
      const word = model.getWordAtPosition(position);
      if (word === null) return null;
      // A member access reads as written: `point.x` rather than `x` alone.
      const line = model.getLineContent(position.lineNumber);
      let start = word.startColumn - 1;
      while (start > 0 && /[\w.]/.test(line[start - 1])) start--;
      const expression = line.slice(start, word.endColumn - 1).replace(/^\.+/, "");
      const value = await actions.debug.hoverValue(expression);
      if (value === null) return null;
      return {
        range: new monaco.Range(
          position.lineNumber,
          start + 1,
          position.lineNumber,
          word.endColumn,
        ),
        contents: [{ value: "```\n" + `${expression} = ${value}` + "\n```" }],
      };
    },
  });
}

function breakpointClass(bp: {
  enabled: boolean;
  condition?: string;
  hitCondition?: string;
  logMessage?: string;
  verified?: boolean;
}): string {
  const classes = ["debug-breakpoint"];
  if (!bp.enabled) classes.push("debug-breakpoint-disabled");
  else if (bp.logMessage !== undefined) classes.push("debug-breakpoint-log");
  else if (bp.condition !== undefined || bp.hitCondition !== undefined)
    classes.push("debug-breakpoint-conditional");
  if (bp.verified === false) classes.push("debug-breakpoint-unverified");
  return classes.join(" ");
}

const DECORATION_FIELDS: (keyof WorkbenchState)[] = [
  "debugBreakpoints",
  "root",
  "debugPhase",
  "debugFrames",
  "debugFrameId",
  "debugVariables",
  "debugScopes",
  "tabs",
];

/** Attaches debugging to one document's editor; returns what detaches it. */
export function attachDebugging(
  editor: monaco.editor.IStandaloneCodeEditor,
  model: monaco.editor.ITextModel,
  documentId: number,
): { dispose(): void } {
  registerHover();
  editor.updateOptions({ glyphMargin: true });
  const pathOf = () => store.getState().tabs.find((entry) => entry.id === documentId)?.path ?? null;

  const breakpointDecorations = editor.createDecorationsCollection();
  const stopDecorations = editor.createDecorationsCollection();
  // The line each breakpoint decoration was drawn at, to see where edits moved it.
  let drawnLines: number[] = [];

  const render = () => {
    const state = store.getState();
    const path = pathOf();
    const list = path === null ? [] : folderBreakpoints(state).filter((bp) => bp.path === path);
    drawnLines = list.map((bp) => bp.line);
    breakpointDecorations.set(
      list.map((bp) => ({
        range: new monaco.Range(bp.line, 1, bp.line, 1),
        options: {
          glyphMarginClassName: breakpointClass(bp),
          glyphMarginHoverMessage: {
            value: bp.logMessage ?? bp.condition ?? bp.hitCondition ?? "",
          },
          stickiness: monaco.editor.TrackedRangeStickiness.NeverGrowsWhenTypingAtEdges,
        },
      })),
    );
    const stop = stoppedPlace(state);
    const stops: monaco.editor.IModelDeltaDecoration[] = [];
    if (stop !== null && stop.path === path && stop.line <= model.getLineCount()) {
      stops.push({
        range: new monaco.Range(stop.line, 1, stop.line, 1),
        options: {
          isWholeLine: true,
          className: stop.top ? "debug-stopped-line" : "debug-frame-line",
          glyphMarginClassName: stop.top ? "debug-stopped-arrow" : "debug-frame-arrow",
        },
      });
      for (const value of inlineValues(state, stop.line, (line) =>
        line <= model.getLineCount() ? model.getLineContent(line) : "",
      )) {
        const end = model.getLineMaxColumn(value.line);
        stops.push({
          range: new monaco.Range(value.line, end, value.line, end),
          options: {
            showIfCollapsed: true,
            after: { content: `  ${value.text}`, inlineClassName: "debug-inline-value" },
          },
        });
      }
    }
    stopDecorations.set(stops);
  };

  const mouse = editor.onMouseDown((event) => {
    const type = event.target.type;
    if (
      type !== monaco.editor.MouseTargetType.GUTTER_GLYPH_MARGIN &&
      type !== monaco.editor.MouseTargetType.GUTTER_LINE_DECORATIONS
    )
      return;
    const line = event.target.position?.lineNumber;
    const path = pathOf();
    if (line === undefined || path === null || !event.event.leftButton) return;
    actions.debug.toggleBreakpoint(path, line);
  });

  const content = model.onDidChangeContent(() => {
    const path = pathOf();
    if (path === null || drawnLines.length === 0) return;
    const ranges = breakpointDecorations.getRanges();
    const moves = new Map<number, number>();
    ranges.forEach((range, index) => {
      const before = drawnLines[index];
      if (before !== undefined && range.startLineNumber !== before)
        moves.set(before, range.startLineNumber);
    });
    if (moves.size > 0) actions.debug.moveBreakpoints(path, moves);
  });

  const unsubscribe = store.subscribe((next, previous) => {
    if (DECORATION_FIELDS.some((field) => next[field] !== previous[field])) render();
  });
  render();

  return {
    dispose() {
      unsubscribe();
      mouse.dispose();
      content.dispose();
      breakpointDecorations.clear();
      stopDecorations.clear();
    },
  };
}
