// Monaco's view layer module (shipped without type declarations), as far as the test of the
// editor's view patch drives it.
declare module "monaco-editor/editor/browser/view/viewLayer.js" {
  export interface VisibleLine {
    getDomNode(): HTMLElement | null;
    setDomNode(node: HTMLElement): void;
    onContentChanged(): void;
    renderLine(
      lineNumber: number,
      deltaTop: number,
      lineHeight: number,
      viewportData: unknown,
      sb: { appendString(text: string): void },
    ): boolean;
    layoutLine(lineNumber: number, deltaTop: number, lineHeight: number): void;
  }
  export class VisibleLinesCollection {
    constructor(
      viewContext: { viewLayout: { getLineHeightForLineNumber(lineNumber: number): number } },
      lineFactory: { createLine(): VisibleLine },
    );
    readonly domNode: { domNode: HTMLElement };
    onLinesChanged(event: { fromLineNumber: number; count: number }): boolean;
    renderLines(viewportData: {
      startLineNumber: number;
      endLineNumber: number;
      relativeVerticalOffset: number[];
    }): void;
  }
}
