import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import {
  LINE_BREAKS_MODULE,
  MODEL_EDITS,
  patchModelModule,
  TEXT_MODEL_MODULE,
  VIEW_MODEL_LINES_MODULE,
} from "./modelPatch";

const installed = (module: string) =>
  readFileSync(join(dirname(fileURLToPath(import.meta.url)), "../../node_modules", module), "utf8");

describe("the editor's model patch", () => {
  it("matches the installed Monaco's modules, each edit once", () => {
    // When this fails after an upgrade of monaco-editor, the build fails too.
    const textModel = patchModelModule(TEXT_MODEL_MODULE, installed(TEXT_MODEL_MODULE));
    expect(textModel).toMatch(
      /getLineInjectedText\(lineNumber, ownerId = 0\) \{\s*if \(!this\._decorationsTree\.hasInjectedText\(\)\) \{\s*return \[\];/,
    );
    expect(textModel).toMatch(
      /hasInjectedText\(\) \{\s*return this\._injectedTextDecorationsTree\.root !== SENTINEL;\s*\}\s*getInjectedTextInInterval\(/,
    );
    expect(textModel).toContain("IntervalTree, SENTINEL } from './intervalTree.js'");
    const lines = patchModelModule(VIEW_MODEL_LINES_MODULE, installed(VIEW_MODEL_LINES_MODULE));
    expect(lines).not.toContain("getLinesContent()");
    expect(lines).toContain("const lineCount = this.model.getLineCount();");
    const breaks = patchModelModule(LINE_BREAKS_MODULE, installed(LINE_BREAKS_MODULE));
    expect(breaks).toMatch(
      /if \(wrappingColumn === -1 && \(!injectedText \|\| injectedText\.length === 0\)\) \{\s*result\[i\] = null;\s*continue;/,
    );
  });

  it("leaves other modules alone", () => {
    expect(patchModelModule("monaco-editor/esm/other.js", "x")).toBe("x");
  });

  it.each(Object.keys(MODEL_EDITS))("refuses a changed %s loudly", (module) => {
    expect(() => patchModelModule(module, "export const x = 1;")).toThrow(/Monaco changed/);
  });
});
