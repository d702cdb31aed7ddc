import { describe, expect, it } from "vitest";
import { draftsText, readDrafts, SAMPLE_TEXT } from "./documents";
import { languageOf } from "./languages";
import { createInitialState } from "./workbench";
import { memoryStore } from "../services/storage";

describe("language of a document", () => {
  it.each([
    ["hello.py", "python"],
    ["App.TSX", "typescript"],
    ["Dockerfile", "dockerfile"],
    ["Makefile", "plaintext"],
    ["notes", "plaintext"],
    ["archive.tar.GZ", "plaintext"],
    ["page.svelte", "html"],
    ["icon.svg", "xml"],
    ["R", "r"],
    ["constructor", "plaintext"],
  ])("%s is %s", (name, language) => {
    expect(languageOf(name)).toBe(language);
  });
});

describe("restoring the drafts", () => {
  const big = "x".repeat(400000);
  it.each([
    ["absent", null, null],
    ["unparsable", "[{", null],
    ["not a list", '{"name":"a"}', null],
    ["an empty list", "[]", null],
  ])("starts with the sample when the key is %s", (_label, raw, expected) => {
    expect(readDrafts(raw)).toBe(expected);
  });

  it("keeps well-formed entries of the first 12 and drops large ones", () => {
    const entries = [
      { path: "/p/a.ts", name: "a.ts", value: "a" },
      { path: 5, name: "b.txt", value: "b" },
      { name: "c.txt", value: big },
      { name: 3, value: "d" },
      "text",
      ...Array.from({ length: 10 }, (_, i) => ({ path: null, name: `n${i}`, value: "" })),
    ];
    const drafts = readDrafts(JSON.stringify(entries));
    expect(drafts?.slice(0, 2)).toEqual([
      { path: "/p/a.ts", name: "a.ts", value: "a" },
      { path: null, name: "b.txt", value: "b" },
    ]);
    // Entries 13 and later are not looked at, whatever they hold.
    expect(drafts?.map((d) => d.name)).toEqual([
      "a.ts",
      "b.txt",
      ...Array.from({ length: 7 }, (_, i) => `n${i}`),
    ]);
  });

  it("leaves no documents at all when every entry is unusable", () => {
    const state = createInitialState(
      memoryStore({ "veltrane.drafts.v1": JSON.stringify([{ name: "a", value: big }, {}]) }),
    );
    expect(state.tabs).toEqual([]);
  });

  it("numbers documents from 1 and shows drafts with a path as modified", () => {
    const raw = JSON.stringify([
      { path: "/w/a.py", name: "a.py", value: "x" },
      { path: null, name: "b.txt", value: "y" },
    ]);
    const state = createInitialState(memoryStore({ "veltrane.drafts.v1": raw }));
    expect(state.tabs).toEqual([
      { id: 1, path: "/w/a.py", name: "a.py", value: "x", savedValue: "" },
      { id: 2, path: null, name: "b.txt", value: "y", savedValue: "y" },
    ]);
    expect(state.activeTabId).toBe(1);
    expect(state.nextDocumentId).toBe(3);
  });

  it("starts with the clean sample document hello.py", () => {
    const state = createInitialState(memoryStore());
    expect(state.tabs).toEqual([
      { id: 1, path: null, name: "hello.py", value: SAMPLE_TEXT, savedValue: SAMPLE_TEXT },
    ]);
    expect(SAMPLE_TEXT.split("\n")).toEqual([
      "# Veltrane Studio 1.0",
      "",
      "def greet(name):",
      '    return f"Hello, {name}!"',
      "",
      'print(greet("Veltrane"))',
      "",
    ]);
  });

  it("stores at most 12 documents shorter than 400000 characters", () => {
    const tabs = Array.from({ length: 14 }, (_, i) => ({
      id: i + 1,
      path: null,
      name: `f${i}`,
      value: i === 0 ? big : "v",
      savedValue: "",
    }));
    const stored = JSON.parse(draftsText(tabs)) as { name: string }[];
    expect(stored.map((d) => d.name)).toEqual(tabs.slice(1, 13).map((t) => t.name));
    expect(Object.keys(stored[0])).toEqual(["path", "name", "value"]);
  });
});
