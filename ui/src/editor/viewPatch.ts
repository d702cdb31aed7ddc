/**
 * A build-time change to Monaco's view layer: a line whose contents changed keeps its DOM node.
 *
 * Monaco renders a changed line into a detached element and swaps the line's node for it
 * (`replaceWith`). In WebKitGTK without a GPU, taking an absolutely positioned element out and
 * putting a new one in repaints the whole view (23–30 ms at 1800×1000), while changing the
 * children of a node that stays costs about 1 ms. So the line's node stays: it takes the new
 * node's attributes (style, class) and children, and everything else Monaco does is unchanged.
 *
 * The change is applied by the Vite plugin in `vite.config.ts` to the one module below. When an
 * upgrade of Monaco no longer contains the code it replaces, the build stops with an error (and
 * `viewPatch.test.ts` fails) instead of shipping the slow path silently.
 */

/** The module of `monaco-editor` that renders the lines of each view layer. */
export const VIEW_LAYER_MODULE = "monaco-editor/esm/vs/editor/browser/view/viewLayer.js";

/** The helper's name inside the patched module. */
const HELPER = veltraneUpdateLineInPlace.name;

/**
 * Monaco's swap of an invalid line's node in `ViewLayerRenderer._finishRenderingInvalidLines`:
 * the rendered node is the first child of the detached element, and it replaces the line's node.
 */
const SWAP =
  /const source = hugeDomNode\.firstChild;(\s*)const lineDomNode = line\.getDomNode\(\);\s*lineDomNode\.replaceWith\(source\);\s*line\.setDomNode\(source\);/g;

/**
 * Gives `target` the attributes and children of the freshly rendered `source` and takes `source`
 * out of its detached parent (so the next rendered line is again the parent's first child).
 * Attributes that already hold the value are left alone.
 */
function veltraneUpdateLineInPlace(target: Element, source: Element): void {
  source.remove();
  for (const name of target.getAttributeNames()) {
    if (!source.hasAttribute(name)) target.removeAttribute(name);
  }
  for (const name of source.getAttributeNames()) {
    const value = source.getAttribute(name) ?? "";
    if (target.getAttribute(name) !== value) target.setAttribute(name, value);
  }
  const children = document.createDocumentFragment();
  while (source.firstChild !== null) children.appendChild(source.firstChild);
  target.replaceChildren(children);
}

/**
 * The helper as the module's own JavaScript, appended to the patched module (its text is
 * JavaScript once the types are gone; the behaviour test runs it inside Monaco's module).
 */
const HELPER_SOURCE = String(veltraneUpdateLineInPlace);

/** The same update for tests that drive it on their own nodes. */
export const updateLineInPlace = veltraneUpdateLineInPlace;

/** Whether `id` (a module id as Vite gives it, maybe with a query) is `module` of node_modules. */
export function isModule(id: string, module: string): boolean {
  return id.split("?")[0].replaceAll("\\", "/").endsWith(`/node_modules/${module}`);
}

/**
 * The view layer module's code with the in-place line update, or an error naming what no longer
 * matches when `code` is not the code this change was written for.
 */
export function patchViewLayer(code: string): string {
  const found = code.match(SWAP)?.length ?? 0;
  if (found !== 1) {
    throw new Error(
      `The editor's view patch expected Monaco's line swap once in ${VIEW_LAYER_MODULE} and ` +
        `found it ${found} times: Monaco changed. Check ViewLayerRenderer.` +
        `_finishRenderingInvalidLines and update src/editor/viewPatch.ts to match.`,
    );
  }
  const patched = code.replace(
    SWAP,
    (_, indent: string) =>
      `const source = hugeDomNode.firstChild;${indent}const lineDomNode = line.getDomNode();` +
      `${indent}${HELPER}(lineDomNode, source);${indent}line.setDomNode(lineDomNode);`,
  );
  return `${patched}\n${HELPER_SOURCE}`;
}
