import { describe, expect, it } from "vitest";
import { LOCALES, type Locale } from "../i18n/locale";
import { t } from "../i18n/texts";
import { memoryStore } from "../services/storage";
import { PREFERENCE_DEFAULTS } from "./preferences";
import { RESET_QUESTION, screenReaderSupport, type SettingsPageId } from "./settings";
import { matchingPages, shownPage } from "./settingsPages";
import { browserBackend, tableBackend, testServices } from "./testSupport";
import {
  createInitialState,
  createWorkbenchStore,
  workbenchActions,
  type WorkbenchState,
} from "./workbench";

const search = (query: string, locale: Locale) =>
  matchingPages(query, (page) => t(locale, `settings.page_${page}`));

describe("the page search", () => {
  it.each(LOCALES)("finds the effects page by its Russian short label in %s", (locale) => {
    expect(search("Анимации", locale)).toEqual(["effects"]);
    expect(search("  анимации ", locale)).toEqual(["effects"]);
  });

  it.each<[string, Locale, SettingsPageId[]]>([
    ["VeltraneAI", "ru", ["ai"]],
    ["Локальный", "en", ["ai"]],
    ["motion", "en", ["effects"]],
    ["motion", "ru", []],
    ["Термінал", "uk", ["terminal"]],
    [
      "",
      "en",
      [
        "appearance",
        "effects",
        "editor",
        "workspace",
        "terminal",
        "languageServers",
        "plugins",
        "ai",
        "account",
        "about",
      ],
    ],
    ["горячие", "ru", ["about"]],
    ["LSP", "en", ["languageServers"]],
  ])("%j in %s", (query, locale, expected) => {
    expect(search(query, locale)).toEqual(expected);
  });

  it.each<[SettingsPageId, SettingsPageId[], SettingsPageId | null]>([
    ["editor", ["appearance", "editor"], "editor"],
    ["editor", ["ai"], "ai"],
    ["editor", [], null],
  ])("requested %s among %j shows %s", (requested, matches, expected) => {
    expect(shownPage(requested, matches)).toBe(expected);
  });
});

function workbench(state: Partial<WorkbenchState>, answer: boolean) {
  const store = createWorkbenchStore({ ...createInitialState(memoryStore()), ...state });
  const { services, asked } = testServices(store, browserBackend, { answer });
  return { store, asked, actions: workbenchActions(store, services) };
}

describe("the reset of appearance and editor", () => {
  const changed: Partial<WorkbenchState> = {
    theme: "frost",
    compactMode: true,
    fontSize: 20,
    tabSize: 4,
    minimap: false,
    wordWrap: true,
    showLineNumbers: false,
    editorFont: "Consolas",
    smoothCaret: false,
    renderWhitespace: true,
    locale: "uk",
    sidebar: false,
    terminalOpen: true,
    aiMode: "ollama",
    aiModel: "m",
    aiIncludeCode: true,
    enabledPlugins: ["trim"],
  };

  it("after a yes sets the ten defaults and nothing else", () => {
    const { store, asked, actions } = workbench(changed, true);
    const before = store.getState();
    actions.settings.resetPreferences();
    expect(asked).toEqual([RESET_QUESTION]);
    const after = store.getState();
    expect(after).toEqual({ ...before, ...PREFERENCE_DEFAULTS });
    expect(after.locale).toBe("uk");
    expect([after.sidebar, after.terminalOpen, after.aiMode, after.aiIncludeCode]).toEqual([
      false,
      true,
      "ollama",
      true,
    ]);
  });

  it("after a no changes nothing", () => {
    const { store, actions } = workbench(changed, false);
    const before = store.getState();
    actions.settings.resetPreferences();
    expect(store.getState()).toBe(before);
  });
});

describe("the dialog", () => {
  it("opens on the page it showed last, or on the one asked for", () => {
    const { store, actions } = workbench({}, true);
    actions.settings.openSettings();
    expect([store.getState().settingsOpen, store.getState().settingsTab]).toEqual([
      true,
      "appearance",
    ]);
    actions.settings.setSettingsTab("editor");
    actions.settings.closeSettings();
    actions.settings.toggleSettings();
    expect([store.getState().settingsOpen, store.getState().settingsTab]).toEqual([true, "editor"]);
    actions.settings.openSettings("account");
    expect(store.getState().settingsTab).toBe("account");
  });

  it("changes one preference and keeps the others", () => {
    const { store, actions } = workbench({ fontSize: 18 }, true);
    actions.settings.changePreferences({ theme: "sunset" });
    expect([store.getState().theme, store.getState().fontSize]).toEqual(["sunset", 18]);
  });
});

describe("the editor's screen reader support", () => {
  it.each([
    ["auto", true, true],
    ["auto", false, false],
    ["on", false, true],
    ["on", true, true],
    ["off", true, false],
    ["off", false, false],
  ] as const)("%s with a screen reader running %s: %s", (mode, running, on) => {
    expect(screenReaderSupport(mode, running)).toBe(on);
  });

  it.each([
    ["a screen reader runs", () => true, true],
    ["none runs", () => false, false],
    [
      "the desktop cannot say",
      () => {
        throw new Error("Command shell:screen_reader not found");
      },
      false,
    ],
  ])("asks the desktop at start: %s", async (_, answer, running) => {
    const store = createWorkbenchStore({
      ...createInitialState(memoryStore()),
      screenReaderRunning: !running,
    });
    const backend = tableBackend({ "shell:screen_reader": answer });
    const actions = workbenchActions(store, testServices(store, backend).services);
    await actions.settings.detectScreenReader();
    expect(store.getState().screenReaderRunning).toBe(running);
    expect(backend.calls).toEqual([["shell:screen_reader", {}]]);
  });

  it("reads the user's choice from storage, and a reset of the preferences keeps it", () => {
    const storage = memoryStore();
    const { store, actions } = workbench({}, true);
    expect(store.getState().screenReader).toBe("auto");
    actions.settings.setScreenReader("on");
    actions.settings.resetPreferences();
    expect(store.getState().screenReader).toBe("on");
    storage.set("veltrane.screenReader", "off");
    expect(createInitialState(storage).screenReader).toBe("off");
  });
});
