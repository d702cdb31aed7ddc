import { describe, expect, it } from "vitest";
import { readStoredFields, STORED_FIELDS, type StoredFields } from "./storage";

const read = (values: Record<string, string>) => readStoredFields((key) => values[key] ?? null);

describe("reading the stored fields", () => {
  it("gives every default on an empty store", () => {
    expect(read({})).toEqual({
      locale: "ru",
      theme: "aurora",
      compactMode: false,
      fontSize: 14,
      tabSize: 2,
      minimap: true,
      wordWrap: false,
      showLineNumbers: true,
      editorFont: "Cascadia Code",
      smoothCaret: true,
      renderWhitespace: false,
      recentFolders: [],
      bookmarks: [],
      snippets: [],
      scratch: "",
      aiMode: "offline",
      aiModel: "qwen2.5-coder:1.5b",
      enabledPlugins: [],
      pluginFavorites: [],
      screenReader: "auto",
      languageServers: {},
      languageServersOff: [],
      gitAutoFetch: true,
      gitBlameLine: true,
      terminalShell: false,
      gitChangeMarks: true,
      sshConfigFile: "",
      debugBreakpoints: {},
      debugPrograms: {},
    });
  });

  const cases: [key: string, raw: string, field: keyof StoredFields, expected: unknown][] = [
    ["veltrane.locale", "uk", "locale", "uk"],
    ["veltrane.locale", "de", "locale", "ru"],
    ["veltrane.locale", "EN", "locale", "ru"],
    ["veltrane.theme", "frost", "theme", "frost"],
    ["veltrane.theme", "Aurora", "theme", "aurora"],
    ["veltrane.theme", "midnight", "theme", "aurora"],
    ["veltrane.compact", "true", "compactMode", true],
    ["veltrane.compact", "True", "compactMode", false],
    ["veltrane.fontSize", "40", "fontSize", 14],
    ["veltrane.fontSize", "letters", "fontSize", 14],
    ["veltrane.fontSize", "", "fontSize", 14],
    ["veltrane.fontSize", "12.5", "fontSize", 12.5],
    ["veltrane.fontSize", "11", "fontSize", 11],
    ["veltrane.fontSize", "32", "fontSize", 32],
    ["veltrane.fontSize", "10.9", "fontSize", 14],
    ["veltrane.tabSize", "4", "tabSize", 4],
    ["veltrane.tabSize", "8", "tabSize", 2],
    ["veltrane.minimap", "false", "minimap", false],
    ["veltrane.minimap", "False", "minimap", true],
    ["veltrane.wrap", "true", "wordWrap", true],
    ["veltrane.lineNumbers", "false", "showLineNumbers", false],
    ["veltrane.editorFont", "", "editorFont", "Cascadia Code"],
    ["veltrane.editorFont", "Fira Code", "editorFont", "Fira Code"],
    ["veltrane.smoothCaret", "no", "smoothCaret", true],
    ["veltrane.renderWhitespace", "true", "renderWhitespace", true],
    ["veltrane.gitChangeMarks", "false", "gitChangeMarks", false],
    ["veltrane.gitChangeMarks", "off", "gitChangeMarks", true],
    ["veltrane.recent.v1", '["/a","/b","/a"]', "recentFolders", ["/a", "/b"]],
    [
      "veltrane.recent.v1",
      JSON.stringify("0123456789".split("")),
      "recentFolders",
      [..."01234567"],
    ],
    ["veltrane.recent.v1", '{"0":"/a"}', "recentFolders", []],
    ["veltrane.bookmarks.v1", "[{", "bookmarks", []],
    ["veltrane.bookmarks.v1", '[{"file":"a","line":3}]', "bookmarks", [{ file: "a", line: 3 }]],
    ["veltrane.snippets.v1", "null", "snippets", []],
    ["veltrane.scratch.v1", "[not json]", "scratch", "[not json]"],
    ["veltrane.aiMode", "gemini", "aiMode", "gemini"],
    ["veltrane.aiMode", "Ollama", "aiMode", "offline"],
    ["veltrane.aiModel", "", "aiModel", "qwen2.5-coder:1.5b"],
    ["veltrane.aiModel", "llama3", "aiModel", "llama3"],
    ["veltrane.plugins", '["trim","unknown","sha256",7]', "enabledPlugins", ["trim", "sha256"]],
    ["veltrane.plugins", '"trim"', "enabledPlugins", []],
    ["veltrane.pluginFavorites", '["unknown",7]', "pluginFavorites", ["unknown", 7]],
    ["veltrane.screenReader", "on", "screenReader", "on"],
    ["veltrane.screenReader", "off", "screenReader", "off"],
    ["veltrane.screenReader", "On", "screenReader", "auto"],
  ];
  it.each(cases)("%s = %j gives %s %j", (key, raw, field, expected) => {
    expect(read({ [key]: raw })[field]).toEqual(expected);
  });
});

describe("writing the stored fields", () => {
  const cases: [field: keyof StoredFields, value: unknown, text: string][] = [
    ["compactMode", true, "true"],
    ["minimap", false, "false"],
    ["fontSize", 12.5, "12.5"],
    ["tabSize", 4, "4"],
    ["locale", "uk", "uk"],
    ["scratch", "notes\n", "notes\n"],
    ["recentFolders", ["/a"], '["/a"]'],
  ];
  it.each(cases)("%s %j is stored as %j", (field, value, text) => {
    const codec = STORED_FIELDS[field] as { write(value: unknown): string };
    expect(codec.write(value)).toBe(text);
  });

  it("uses the 19 keys of the table, the screen reader's, the language servers', Git's three, the debugger's, the terminal's, the SSH configuration's and the servers turned off, besides the drafts and the effects", () => {
    const keys = Object.values(STORED_FIELDS).map((codec) => codec.key);
    expect(new Set(keys).size).toBe(29);
    for (const key of keys) expect(key).toMatch(/^veltrane\.[a-z][A-Za-z]*(\.v1)?$/);
  });
});
