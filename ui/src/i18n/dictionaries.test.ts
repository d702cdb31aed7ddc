import { describe, expect, it } from "vitest";
import { frameTexts } from "./frame";
import { homeTexts } from "./home";
import { languageServersTexts } from "./languageServers";
import { LOCALES } from "./locale";
import { platformTextTable } from "./platform";
import { workbenchTexts } from "./workbench";

describe("dictionaries", () => {
  it("carry every key in all three locales, none of them empty", () => {
    const keys = Object.keys(workbenchTexts.ru).sort();
    expect(keys).toHaveLength(50);
    for (const locale of LOCALES) {
      expect(Object.keys(workbenchTexts[locale]).sort()).toEqual(keys);
      for (const key of keys) expect(workbenchTexts[locale][key as "ready"]).not.toBe("");
      expect(Object.keys(homeTexts[locale])).toEqual(Object.keys(homeTexts.ru));
      for (const text of Object.values(homeTexts[locale])) expect(text).not.toBe("");
      expect(Object.keys(frameTexts[locale])).toEqual(Object.keys(frameTexts.ru));
      for (const text of Object.values(frameTexts[locale])) expect(text).not.toBe("");
      expect(Object.keys(languageServersTexts[locale])).toEqual(
        Object.keys(languageServersTexts.ru),
      );
      for (const text of Object.values(languageServersTexts[locale])) expect(text).not.toBe("");
    }
  });

  it("have one platform table of the same shape per platform", () => {
    const { windows, linux } = platformTextTable;
    expect(Object.keys(linux).sort()).toEqual(Object.keys(windows).sort());
    for (const key of ["checkExplanation", "devHint", "fallback"] as const) {
      expect(Object.keys(linux[key]).sort()).toEqual([...LOCALES].sort());
      for (const locale of LOCALES) expect(workbenchTexts[locale][key]).toBe(linux[key][locale]);
    }
  });

  it("name no Windows path or program in the texts the Linux page shows", () => {
    for (const locale of LOCALES) {
      for (const value of Object.values(workbenchTexts[locale])) {
        expect(value).not.toMatch(/Windows|D:\\|npm\.cmd|EXE/);
      }
    }
  });
});
