/**
 * Build-time changes to Monaco's text model and view model that take work off the opening of a
 * long document. Making an editor for a 5 MB file (77,000 lines) asked every line for its injected
 * text (decorations that add text inside a line) one by one, 100–220 ms in WebKitGTK although a
 * fresh model has none, and split the whole text into line strings it then never used.
 *
 * - The text model answers "no injected text" at once while it holds none.
 * - The view model counts the lines instead of copying them all.
 * - Without wrapping, a line with no injected text has no line breaks to compute (Monaco's own
 *   computation returns none for it), so its text is not fetched.
 *
 * The Vite plugin in `vite.config.ts` applies them; each replacement must match its module exactly
 * once, or the build stops (and `modelPatch.test.ts` fails) instead of shipping without it.
 */

/** One replacement in one of Monaco's modules. */
export interface ModuleEdit {
  /** What it is for, named in the error when Monaco no longer matches. */
  what: string;
  find: RegExp;
  replace: string;
}

export const TEXT_MODEL_MODULE = "monaco-editor/esm/vs/editor/common/model/textModel.js";
export const LINE_BREAKS_MODULE =
  "monaco-editor/esm/vs/editor/common/viewModel/monospaceLineBreaksComputer.js";
export const VIEW_MODEL_LINES_MODULE =
  "monaco-editor/esm/vs/editor/common/viewModel/viewModelLines.js";

export const MODEL_EDITS: Readonly<Record<string, readonly ModuleEdit[]>> = {
  [TEXT_MODEL_MODULE]: [
    {
      what: "the interval tree's import (for its empty node)",
      find: /import \{ recomputeMaxEnd, IntervalNode, IntervalTree \} from '\.\/intervalTree\.js';/g,
      replace:
        "import { recomputeMaxEnd, IntervalNode, IntervalTree, SENTINEL } from './intervalTree.js';",
    },
    {
      what: "TextModel.getLineInjectedText",
      find: /getLineInjectedText\(lineNumber, ownerId = 0\) \{(\s*)/g,
      replace:
        "getLineInjectedText(lineNumber, ownerId = 0) {$1" +
        "if (!this._decorationsTree.hasInjectedText()) {$1    return [];$1}$1",
    },
    {
      what: "DecorationsTrees.getInjectedTextInInterval",
      find: /(\n(\s*))getInjectedTextInInterval\(host, start, end, filterOwnerId\) \{/g,
      replace:
        "$1hasInjectedText() {$2    return this._injectedTextDecorationsTree.root !== SENTINEL;$2}" +
        "$1getInjectedTextInInterval(host, start, end, filterOwnerId) {",
    },
  ],
  [VIEW_MODEL_LINES_MODULE]: [
    {
      what: "ViewModelLinesFromProjectedModel._constructLines",
      find: /const linesContent = this\.model\.getLinesContent\(\);(\s*)const lineCount = linesContent\.length;/g,
      replace: "const lineCount = this.model.getLineCount();",
    },
  ],
  [LINE_BREAKS_MODULE]: [
    {
      what: "MonospaceLineBreaksComputerFactory's finalize",
      find: /const injectedText = context\.getLineInjectedText\(lineNumber\);(\s*)const lineText = context\.getLineContent\(lineNumber\);/g,
      replace:
        "const injectedText = context.getLineInjectedText(lineNumber);$1" +
        "if (wrappingColumn === -1 && (!injectedText || injectedText.length === 0)) {$1" +
        "    result[i] = null;$1    continue;$1}$1" +
        "const lineText = context.getLineContent(lineNumber);",
    },
  ],
};

/** `code` of `module` with its edits made, or an error naming the edit Monaco no longer matches. */
export function patchModelModule(module: string, code: string): string {
  let result = code;
  for (const edit of MODEL_EDITS[module] ?? []) {
    const found = result.match(edit.find)?.length ?? 0;
    if (found !== 1) {
      throw new Error(
        `The editor's model patch expected ${edit.what} once in ${module} and found it ` +
          `${found} times: Monaco changed. Update src/editor/modelPatch.ts to match.`,
      );
    }
    result = result.replace(edit.find, edit.replace);
  }
  return result;
}
