import { describe, expect, test } from "vitest";
import { directlyTypedText, type InputFacts, type TypingTarget } from "./directTyping";

const editable: TypingTarget = { readOnly: false, screenReader: false };
const typed = (data: string | null, inputType = "insertText", isComposing = false): InputFacts => ({
  inputType,
  data,
  isComposing,
});

describe("directlyTypedText", () => {
  test.each<[string, InputFacts, TypingTarget, string | null]>([
    ["a letter", typed("a"), editable, "a"],
    ["a character beyond the BMP", typed("😀"), editable, "😀"],
    ["several characters at once (an input method's commit)", typed("ñé"), editable, "ñé"],
    ["a space", typed(" "), editable, " "],
    ["composition text", typed("e", "insertCompositionText", true), editable, null],
    ["an insertion while composing", typed("é", "insertText", true), editable, null],
    ["a paste", typed("x", "insertFromPaste"), editable, null],
    ["a deletion", typed(null, "deleteContentBackward"), editable, null],
    ["a line break", typed(null, "insertLineBreak"), editable, null],
    ["no data", typed(null), editable, null],
    ["empty data", typed(""), editable, null],
    ["a read-only editor", typed("a"), { readOnly: true, screenReader: false }, null],
    ["screen reader support on", typed("a"), { readOnly: false, screenReader: true }, null],
  ])("%s", (_, input, target, expected) => {
    expect(directlyTypedText(input, target)).toBe(expected);
  });
});
