import { describe, expect, it } from "vitest";
import { LARGE_TEXT_LENGTH, LARGE_TEXT_LINES, sizedOptions } from "./options";

const base = { fontSize: 14, folding: true, minimap: { enabled: false } };

describe("sizedOptions", () => {
  it.each([
    ["an empty document", 0, 1, false],
    ["a 1,000-line file", 60_000, 1_000, false],
    ["just under both limits", LARGE_TEXT_LENGTH - 1, LARGE_TEXT_LINES - 1, false],
    ["long enough", LARGE_TEXT_LENGTH, 10, true],
    ["enough lines", 100_000, LARGE_TEXT_LINES, true],
    ["a 5 MB file", 5_000_000, 77_000, true],
  ])("%s", (_, length, lines, large) => {
    const options = sizedOptions(base, length, lines);
    if (!large) {
      expect(options).toBe(base);
      return;
    }
    expect(options).toMatchObject({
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
