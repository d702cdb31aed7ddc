import { describe, expect, it } from "vitest";
import { memoryStore } from "../services/storage";
import { homeRecentFolders } from "./home";
import { homePageActions, type HomePageActions } from "./homePage";
import { tableBackend, testServices } from "./testSupport";
import { createInitialState, createWorkbenchStore, workbenchActions } from "./workbench";

function homePage() {
  const store = createWorkbenchStore(createInitialState(memoryStore()));
  const backend = tableBackend({ list_project: () => [] }, { open: null });
  const { services } = testServices(store, backend);
  const actions = workbenchActions(store, services);
  const page = homePageActions(store, actions);
  return { store, page, backend };
}

describe("home page actions", () => {
  it.each<[keyof HomePageActions, Record<string, unknown>]>([
    ["newFile", { homeVisible: false, activeTabId: 2, tabCount: 2 }],
    ["openProject", { homeVisible: false }],
    ["openFolder", { homeVisible: false }],
    ["openAssistant", { homeVisible: true, aiOpen: true }],
    ["showGit", { homeVisible: true, sidebar: true, sidebarView: "git" }],
    ["showPlugins", { homeVisible: true, sidebar: true, sidebarView: "plugins" }],
    ["openAppearance", { homeVisible: true, settingsOpen: true, settingsTab: "appearance" }],
    ["openTerminal", { homeVisible: false, terminalOpen: true }],
    ["openPalette", { homeVisible: false, paletteMode: "commands" }],
  ])("%s", (name, expected) => {
    const { store, page } = homePage();
    store.setState({ sidebar: false });
    (page[name] as () => void)();
    const state = store.getState();
    const seen: Record<string, unknown> = { ...state, tabCount: state.tabs.length };
    for (const [field, value] of Object.entries(expected))
      expect([field, seen[field]]).toEqual([field, value]);
  });

  it("settings open on the page they were left on", () => {
    const { store, page } = homePage();
    store.setState({ settingsTab: "editor" });
    page.openAppearance();
    expect(store.getState()).toMatchObject({ settingsOpen: true, settingsTab: "editor" });
  });

  it("a recent folder row hides the home tab and opens that folder", async () => {
    const { store, page } = homePage();
    page.openRecent("/tmp/project");
    expect(store.getState().homeVisible).toBe(false);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(store.getState().root).toBe("/tmp/project");
  });

  it.each(["openProject", "openFolder"] as const)("%s asks for a folder", async (name) => {
    const { page, backend } = homePage();
    page[name]();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(backend.calls.map(([cmd, args]) => [cmd, args.directory])).toEqual([
      ["shell:open_dialog", true],
    ]);
  });
});

describe("recent projects on the home page", () => {
  it.each([
    [[], []],
    [["/a"], ["/a"]],
    [
      ["/1", "/2", "/3", "/4", "/5", "/6", "/7"],
      ["/1", "/2", "/3", "/4", "/5"],
    ],
  ])("%j lists %j", (recent, shown) => {
    expect(homeRecentFolders(recent)).toEqual(shown);
  });
});
