// @vitest-environment jsdom
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { isModule, patchViewLayer, VIEW_LAYER_MODULE } from "./viewPatch";

const viewLayerPath = join(
  dirname(fileURLToPath(import.meta.url)),
  "../../node_modules",
  VIEW_LAYER_MODULE,
);

describe("the editor's view patch", () => {
  it("matches the installed Monaco's view layer exactly once", () => {
    // When this fails after an upgrade of monaco-editor, the build fails too: compare
    // ViewLayerRenderer._finishRenderingInvalidLines with the swap that viewPatch.ts replaces.
    const code = readFileSync(viewLayerPath, "utf8");
    const patched = patchViewLayer(code);
    expect(patched).not.toContain("lineDomNode.replaceWith(source)");
    expect(patched).toContain("veltraneUpdateLineInPlace(lineDomNode, source);");
  });

  it.each([
    ["code without the swap", "export const x = 1;"],
    [
      "a changed swap",
      "const source = hugeDomNode.firstChild; const lineDomNode = line.getDomNode(); lineDomNode.replaceWith(source); line.setNode(source);",
    ],
  ])("refuses %s loudly", (_, code) => {
    expect(() => patchViewLayer(code)).toThrow(/Monaco changed/);
  });

  it.each([
    [`/x/node_modules/${VIEW_LAYER_MODULE}`, true],
    [`/x/node_modules/${VIEW_LAYER_MODULE}?v=1`, true],
    ["/x/node_modules/monaco-editor/esm/vs/editor/browser/view/viewOverlays.js", false],
    ["/x/src/viewLayer.js", false],
  ])("knows the module %s: %s", (id, known) => {
    expect(isModule(id, VIEW_LAYER_MODULE)).toBe(known);
  });
});

/** A line of a view layer as Monaco's view lines are: it renders its HTML when it changed. */
class TextLine {
  node: HTMLElement | null = null;
  text: string;
  valid = false;
  constructor(text: string) {
    this.text = text;
  }
  getDomNode() {
    return this.node;
  }
  setDomNode(node: HTMLElement) {
    this.node = node;
  }
  onContentChanged() {
    this.valid = false;
  }
  renderLine(
    _: number,
    top: number,
    height: number,
    __: unknown,
    sb: { appendString(s: string): void },
  ) {
    if (this.valid) return false;
    this.valid = true;
    const kind = this.text.startsWith("!") ? "view-line marked" : "view-line";
    sb.appendString(`<div style="top:${top}px;height:${height}px;" class="${kind}">`);
    sb.appendString(`<span>${this.text}</span></div>`);
    return true;
  }
  layoutLine() {}
}

describe("Monaco's view layer, patched by the build", () => {
  it("keeps a changed line's node and gives it the new style, class and text", async () => {
    // Imported through Vite, so the module is the patched one the page runs.
    const { VisibleLinesCollection } =
      await import("monaco-editor/editor/browser/view/viewLayer.js");
    const texts = ["one", "two", "three"];
    const lines = texts.map((text) => new TextLine(text));
    let made = 0;
    const collection = new VisibleLinesCollection(
      { viewLayout: { getLineHeightForLineNumber: () => 20 } },
      { createLine: () => lines[made++] },
    );
    const viewport = (offset: number) => ({
      startLineNumber: 1,
      endLineNumber: 3,
      relativeVerticalOffset: [offset, offset + 20, offset + 40],
    });
    collection.renderLines(viewport(0));
    const root: HTMLElement = collection.domNode.domNode;
    const before = [...root.children];
    expect(before.map((node) => node.textContent)).toEqual(texts);

    lines[1].text = "!two, typed";
    collection.onLinesChanged({ fromLineNumber: 2, count: 1 });
    for (const line of lines) if (line !== lines[1]) line.valid = true;
    lines[1].onContentChanged();
    collection.renderLines(viewport(0));

    const after = [...root.children];
    expect(after).toEqual(before);
    expect(after[1]).toBe(before[1]);
    expect(lines[1].getDomNode()).toBe(before[1]);
    expect(after.map((node) => node.textContent)).toEqual(["one", "!two, typed", "three"]);
    expect(after[1].className).toBe("view-line marked");
    expect(after[1].getAttribute("style")).toBe("top:20px;height:20px;");

    // Two changed lines in one render each keep their node and get their own text.
    lines[0].text = "ONE";
    lines[2].text = "THREE";
    lines[0].onContentChanged();
    lines[2].onContentChanged();
    collection.renderLines(viewport(0));
    expect([...root.children]).toEqual(before);
    expect([...root.children].map((node) => node.textContent)).toEqual([
      "ONE",
      "!two, typed",
      "THREE",
    ]);
  });
});
