import { describe, expect, it } from "vitest";
import type { EditorHandle } from "../services/activeEditor";
import { memoryStore } from "../services/storage";
import type { Backend } from "../services/backend";
import type { Document } from "./documents";
import { filterCatalogue, PLUGIN_CATALOGUE, type CatalogueFilter } from "./pluginCatalogue";
import { PLUGIN_IDS } from "./pluginIds";
import { browserBackend, tableBackend, testServices } from "./testSupport";
import {
  createInitialState,
  createWorkbenchStore,
  workbenchActions,
  type WorkbenchState,
} from "./workbench";

const doc = (id: number, value: string, path: string | null = null, name = "a.txt"): Document => ({
  id,
  path,
  name,
  value,
  savedValue: value,
});

function workbench(
  state: Partial<WorkbenchState> = {},
  options: Parameters<typeof testServices>[2] = {},
  backend: Backend = browserBackend,
) {
  const store = createWorkbenchStore({ ...createInitialState(memoryStore()), ...state });
  const { services, clipboard } = testServices(store, backend, options);
  const { plugins } = workbenchActions(store, services);
  const notice = () => {
    const message = store.getState().notice;
    return message !== null && "text" in message ? message.text : "";
  };
  const value = (id = 1) => store.getState().tabs.find((entry) => entry.id === id)?.value;
  return { store, plugins, clipboard, notice, value };
}

const noFilter: CatalogueFilter = {
  pluginQuery: "",
  pluginCategory: "Все",
  onlyActive: false,
  onlyFavorites: false,
  enabledPlugins: [],
  pluginFavorites: [],
};

describe("the catalogue", () => {
  it("holds the 50 tools whose ids the stored list is checked against", () => {
    expect(PLUGIN_CATALOGUE.map((entry) => entry.id).sort()).toEqual([...PLUGIN_IDS].sort());
    expect(PLUGIN_CATALOGUE).toHaveLength(50);
  });

  it.each<[string, Partial<CatalogueFilter>, string[] | number]>([
    [
      "json finds the five JSON tools and both converters",
      { pluginQuery: "json" },
      [
        "jsonPretty",
        "jsonMinify",
        "jsonKeys",
        "jsonToCsv",
        "csvToJson",
        "jsonValidate",
        "sortJsonKeys",
      ],
    ],
    ["the query is trimmed and lower-cased", { pluginQuery: "  JSON  " }, 7],
    [
      "the category alone",
      { pluginCategory: "Markdown" },
      ["markdownToc", "markdownChecklist", "blankToSeparator"],
    ],
    [
      "category, query and the active toggle together",
      {
        pluginCategory: "JSON",
        pluginQuery: "json",
        onlyActive: true,
        enabledPlugins: ["sortLines", "sortJsonKeys", "jsonMinify"],
      },
      ["jsonMinify", "sortJsonKeys"],
    ],
    [
      "favourites and the active toggle together",
      {
        onlyActive: true,
        onlyFavorites: true,
        enabledPlugins: ["trim", "sha256"],
        pluginFavorites: ["sha256", "upperCase"],
      },
      ["sha256"],
    ],
    ["the summary is searched", { pluginQuery: "ПРОБЕЛАМИ" }, ["tabsToSpaces"]],
    ["nothing", { pluginQuery: "zzz" }, []],
    ["no filter", {}, 50],
  ])("%s", (_name, filter, expected) => {
    const ids = filterCatalogue({ ...noFilter, ...filter }).map((entry) => entry.id);
    if (typeof expected === "number") expect(ids).toHaveLength(expected);
    else expect(ids).toEqual(expected);
  });
});

describe("enabling and starring", () => {
  it("keeps the order, never repeats an id and moves a re-ticked id to the end", () => {
    const { store, plugins } = workbench({ enabledPlugins: ["trim", "sha256"] });
    plugins.setPluginEnabled("trim", true);
    expect(store.getState().enabledPlugins).toEqual(["sha256", "trim"]);
    plugins.setPluginEnabled("sortLines", true);
    plugins.setPluginEnabled("sortLines", true);
    plugins.setPluginEnabled("sha256", false);
    expect(store.getState().enabledPlugins).toEqual(["trim", "sortLines"]);
    plugins.toggleFavorite("sha256");
    plugins.toggleFavorite("trim");
    plugins.toggleFavorite("sha256");
    expect(store.getState().pluginFavorites).toEqual(["trim"]);
  });

  it("switches the filtered tools on and off in bulk", () => {
    const { store, plugins } = workbench({ enabledPlugins: ["jsonKeys", "trim"] });
    const shown = () => filterCatalogue(store.getState()).map((entry) => entry.id);
    plugins.setPluginQuery("json");
    plugins.enableTools(shown());
    expect(store.getState().enabledPlugins).toEqual([
      "jsonKeys",
      "trim",
      "jsonPretty",
      "jsonMinify",
      "jsonToCsv",
      "csvToJson",
      "jsonValidate",
      "sortJsonKeys",
    ]);
    plugins.setPluginCategory("Данные");
    plugins.disableTools(shown());
    expect(store.getState().enabledPlugins).not.toContain("jsonToCsv");
    expect(store.getState().enabledPlugins).toHaveLength(6);
    plugins.toggleOnlyActive();
    plugins.toggleOnlyFavorites();
    plugins.resetFilters();
    const { pluginQuery, pluginCategory, onlyActive, onlyFavorites } = store.getState();
    expect({ pluginQuery, pluginCategory, onlyActive, onlyFavorites }).toEqual({
      pluginQuery: "",
      pluginCategory: "Все",
      onlyActive: false,
      onlyFavorites: false,
    });
  });
});

describe("runTool", () => {
  const all = { enabledPlugins: [...PLUGIN_IDS] };

  it.each<[string, Partial<WorkbenchState>, string, string]>([
    ["not enabled: nothing", { enabledPlugins: [] }, "sortLines", ""],
    ["no document", { ...all, activeTabId: -1 }, "sortLines", "Сначала открой файл"],
    [
      "copyPath without a document",
      { ...all, activeTabId: -1 },
      "copyPath",
      "У файла пока нет пути. Сохрани его.",
    ],
    ["copyPath without a path", all, "copyPath", "У файла пока нет пути. Сохрани его."],
  ])("%s", async (_name, state, id, expected) => {
    const { plugins, notice, value } = workbench({ tabs: [doc(1, "b\na")], ...state });
    await plugins.runTool(id);
    expect(notice()).toBe(expected);
    expect(value()).toBe("b\na");
  });

  it("copies the path of a saved document, or shows the clipboard's failure", async () => {
    const saved = { ...all, tabs: [doc(1, "x", "/tmp/a.txt")] };
    const ok = workbench(saved);
    await ok.plugins.runTool("copyPath");
    expect(ok.clipboard).toEqual(["/tmp/a.txt"]);
    expect(ok.notice()).toBe("Путь скопирован");
    const refused = workbench(saved, { clipboardError: "Write permission denied." });
    await refused.plugins.runTool("copyPath");
    expect(refused.notice()).toBe("Write permission denied.");
  });

  it.each<[string, string, string | undefined, string]>([
    ["sortLines", "b\nc\na", "a\nb\nc", ""],
    ["trim", "a \nb\t", "a\nb", ""],
    ["header", "x", "// a.txt\nx", ""],
    ["duplicateLine", "a\nb", "a\na\nb", ""],
    ["upperCase", "ab", "AB", ""],
    ["lowerCase", "AB", "ab", ""],
    ["jsonPretty", '{"a":1}', '{\n  "a": 1\n}\n', "JSON проверен и отформатирован"],
    ["jsonPretty", "{", undefined, "Ошибка JSON: SyntaxError"],
    ["wordCount", "a b\nc", undefined, "Строк: 2 · Слов: 3 · Символов: 5"],
    ["removeBlank", "a\n\n \nb", "a\nb", ""],
    ["reverseLines", "a\nb", "b\na", "Плагин reverseLines выполнен"],
    ["jsonKeys", '{"b":1,"a":2}', undefined, "Ключи: b, a"],
    ["removeComments", "// x", undefined, "Этот инструмент отключён"],
    ["jsonToCsv", "[1]", undefined, "Ожидается JSON-массив объектов"],
  ])("%s on %j gives %j and %j", async (id, input, output, message) => {
    const { plugins, notice, value } = workbench({ ...all, tabs: [doc(1, input)] });
    await plugins.runTool(id);
    expect(value()).toBe(output ?? input);
    expect(notice().startsWith(message)).toBe(true);
    if (message === "") expect(notice()).toBe("");
  });

  it("marks the document modified only when the text changed", async () => {
    const { store, plugins } = workbench({ ...all, tabs: [doc(1, "a\nb")] });
    await plugins.runTool("sortLines");
    expect(store.getState().tabs[0]).toEqual(doc(1, "a\nb"));
    await plugins.runTool("reverseLines");
    expect(store.getState().tabs[0].value).toBe("b\na");
    expect(store.getState().tabs[0].savedValue).toBe("a\nb");
  });

  it("validates XML with the page's parser and copies the content", async () => {
    const { plugins, notice, clipboard } = workbench(
      { ...all, tabs: [doc(1, "<a/>")] },
      { xmlCheck: (text) => text === "<a/>" },
    );
    await plugins.runTool("xmlValidate");
    expect(notice()).toBe("XML: синтаксис корректный");
    await plugins.runTool("copyContent");
    expect(clipboard).toEqual(["<a/>"]);
    expect(notice()).toBe("Содержимое скопировано");
  });

  it("puts a time stamp line at the top", async () => {
    const { plugins, value } = workbench({ ...all, tabs: [doc(1, "x")] });
    await plugins.runTool("timestamp");
    const [stamp, rest] = value()!.split("\n");
    expect(stamp).toMatch(/\d/);
    expect(rest).toBe("x");
  });

  it("formats through the editor, or says the formatter is missing", async () => {
    const ran: string[] = [];
    const editor = fakeEditor({ runAction: (id) => (ran.push(id), true) });
    const withEditor = workbench({ ...all, tabs: [doc(1, "x")] }, { editor });
    await withEditor.plugins.runTool("format");
    expect(ran).toEqual(["editor.action.formatDocument"]);
    expect(withEditor.notice()).toBe("");
    const without = workbench({ ...all, tabs: [doc(1, "x")] });
    await without.plugins.runTool("format");
    expect(without.notice()).toBe("Форматтер недоступен для этого языка");
  });

  it("duplicates the editor's caret line", async () => {
    const editor = fakeEditor({ cursorLine: () => 2 });
    const { plugins, value } = workbench({ ...all, tabs: [doc(1, "a\nb\nc")] }, { editor });
    await plugins.runTool("duplicateLine");
    expect(value()).toBe("a\nb\nb\nc");
  });
});

function fakeEditor(overrides: Partial<EditorHandle>): EditorHandle & { edits: string[][] } {
  const edits: string[][] = [];
  return {
    instance: null,
    documentId: -1,
    text: () => "",
    selectedText: () => "",
    replaceSelection: (text, source) => void edits.push([text, source]),
    runAction: () => false,
    revealLine: () => {},
    cursorLine: () => 1,
    markers: () => [],
    edits,
    ...overrides,
  };
}

describe("installed add-ons", () => {
  const plugin = {
    id: "p",
    name: "Guard",
    description: "d",
    language: "python",
    insert_text: "if x:\n",
  };

  it("inserts a plugin in the editor as one labelled edit, or appends it without one", () => {
    const editor = fakeEditor({});
    const shown = workbench({ tabs: [doc(1, "a")] }, { editor });
    shown.plugins.insertPlugin(plugin);
    expect(editor.edits).toEqual([["if x:\n", "installed-plugin"]]);
    expect(shown.notice()).toBe("Плагин Guard применён");
    const hidden = workbench({ tabs: [doc(1, "a")] });
    hidden.plugins.insertPlugin(plugin);
    expect(hidden.value()).toBe("aif x:\n");
    const none = workbench({ tabs: [], activeTabId: -1 });
    none.plugins.insertPlugin(plugin);
    expect(none.notice()).toBe("Сначала открой файл");
  });

  it("opens a template as a new unchanged document without a path", () => {
    const { store, plugins, notice } = workbench({ tabs: [doc(1, "a")], nextDocumentId: 5 });
    plugins.openTemplate({
      id: "rust:main.rs",
      name: "main.rs",
      language: "rust",
      content: "fn main() {}\n",
    });
    const state = store.getState();
    expect(state.tabs[1]).toEqual({
      id: 5,
      path: null,
      name: "main.rs",
      value: "fn main() {}\n",
      savedValue: "fn main() {}\n",
    });
    expect([state.activeTabId, state.nextDocumentId, state.homeVisible]).toEqual([5, 6, false]);
    expect(notice()).toBe("Шаблон rust загружен в редактор");
  });

  it("loads the three lists at once, and keeps them when a later load fails", async () => {
    let fail = false;
    const backend = tableBackend({
      edition_info: () => ({ edition: "installed", resources_loaded: true }),
      list_installed_plugins: () => {
        if (fail) throw new Error("boom");
        return [plugin];
      },
      list_installed_templates: () => [],
    });
    const { store, plugins } = workbench({}, {}, backend);
    await plugins.loadDiskExtensions();
    expect(store.getState().installedPlugins).toEqual([plugin]);
    expect(store.getState().editionInfo?.edition).toBe("installed");
    fail = true;
    await plugins.loadDiskExtensions();
    expect(store.getState().diskError).toBe("boom");
    expect(store.getState().installedPlugins).toEqual([plugin]);
    fail = false;
    await plugins.loadDiskExtensions();
    expect(store.getState().diskError).toBe("");
  });

  it("does nothing outside the program's window", async () => {
    const { store, plugins } = workbench();
    await plugins.loadDiskExtensions();
    expect(store.getState().editionInfo).toBeNull();
    expect(store.getState().diskError).toBe("");
  });
});
