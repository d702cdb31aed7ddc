import { describe, expect, it } from "vitest";
import {
  LARGE_TEXT_LENGTH,
  LARGE_TEXT_LINES,
  editorLanguageOf,
  isLargeText,
  lineCountOf,
  sizedOptions,
} from "./options";

const base = { fontSize: 14, folding: true, minimap: { enabled: false } };

describe("isLargeText", () => {
  it.each([
    ["an empty document", "", 1, false],
    ["LF, CR LF and CR each end a line", "a\nb\r\nc\rd", 4, false],
    ["a trailing line break opens a line", "a\r\n", 2, false],
    ["a 1,000-line file", "const x = 1;\n".repeat(1_000), 1_001, false],
    [
      "just under both limits",
      "\n".repeat(LARGE_TEXT_LINES - 2).padEnd(LARGE_TEXT_LENGTH - 1, "x"),
      LARGE_TEXT_LINES - 1,
      false,
    ],
    ["long enough", "x".repeat(LARGE_TEXT_LENGTH), 1, true],
    ["enough lines", "\n".repeat(LARGE_TEXT_LINES - 1), LARGE_TEXT_LINES, true],
    ["enough lines ended by CR", "\r".repeat(LARGE_TEXT_LINES - 1), LARGE_TEXT_LINES, true],
  ])("%s", (_, text, lines, large) => {
    expect(lineCountOf(text)).toBe(lines);
    expect(isLargeText(text)).toBe(large);
  });
});

describe("sizedOptions", () => {
  it("leaves an ordinary document's options as they are", () => {
    expect(sizedOptions(base, false)).toBe(base);
  });

  it("leaves out the whole-text features of a large document", () => {
    expect(sizedOptions(base, true)).toMatchObject({
      fontSize: 14,
      folding: false,
      occurrencesHighlight: "off",
      bracketPairColorization: { enabled: false },
      guides: { indentation: false, bracketPairs: false },
      stickyScroll: { enabled: false },
      links: false,
      colorDecorators: false,
      // The minimap follows its own setting and draws blocks.
      minimap: { enabled: false, renderCharacters: false, showMarkSectionHeaders: false },
    });
    expect(base.folding).toBe(true);
  });
});

describe("editorLanguageOf", () => {
  it.each([
    ["javascript", false, "javascript"],
    ["typescript", false, "typescript"],
    ["javascript", true, "javascript-large"],
    ["typescript", true, "typescript-large"],
    // Languages whose colours need no service keep their id at any size.
    ["python", true, "python"],
    ["plaintext", true, "plaintext"],
  ])("%s, large %s → %s", (language, large, id) => {
    expect(editorLanguageOf(language, large)).toBe(id);
  });
});
