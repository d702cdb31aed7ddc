// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { transformText } from "./transforms";
import { xmlCheckWithParser } from "./xmlCheck";

const env = {
  clipboard: { writeText: async () => undefined },
  xmlCheck: xmlCheckWithParser(new DOMParser()),
};

describe("xmlValidate", () => {
  it.each([
    ['<?xml version="1.0"?>\n<root a="1"><child/>text</root>', true],
    ["<parsererror>mine</parsererror>", true],
    ['<r xmlns:x="urn:x"><x:item/></r>', true],
    ["", false],
    ["   ", false],
    ["<a>", false],
    ["<a></b>", false],
    ["<a/><b/>", false],
    ['<a x="1" x="2"/>', false],
    ["<a>&nope;</a>", false],
  ])("%j well-formed: %s", async (input, wellFormed) => {
    expect(await transformText("xmlValidate", input, 2, env)).toEqual(
      wellFormed
        ? { ok: true, message: "XML: синтаксис корректный" }
        : { ok: false, error: "XML: ошибка синтаксиса" },
    );
  });
});
