import { describe, expect, it } from "vitest";
import { memoryStore } from "../services/storage";
import { documentStats } from "./documentStats";
import type { PanelFlag } from "./frame";
import { browserBackend, testServices } from "./testSupport";
import {
  createInitialState,
  createWorkbenchStore,
  workbenchActions,
  type WorkbenchState,
} from "./workbench";

function workbench(state: Partial<WorkbenchState> = {}) {
  const store = createWorkbenchStore({ ...createInitialState(memoryStore()), ...state });
  const { services } = testServices(store, browserBackend);
  return { store, frame: workbenchActions(store, services).frame };
}

describe("frame switches", () => {
  it.each([
    ["toggleZen", "zenMode"],
    ["toggleCompact", "compactMode"],
    ["toggleStats", "statsVisible"],
    ["toggleSidebar", "sidebar"],
  ] as const)("%s flips %s and back", (action, field) => {
    const { store, frame } = workbench();
    const before = store.getState()[field];
    frame[action]();
    expect(store.getState()[field]).toBe(!before);
    frame[action]();
    expect(store.getState()[field]).toBe(before);
  });

  it("zen mode leaves the sidebar, panels and their views as they were", () => {
    const { store, frame } = workbench({ terminalOpen: true, sidebarView: "git" });
    frame.toggleZen();
    frame.toggleZen();
    expect(store.getState()).toMatchObject({
      terminalOpen: true,
      sidebar: true,
      sidebarView: "git",
    });
  });

  it("a view button shows a hidden sidebar on its view; panel buttons leave the sidebar", () => {
    const { store, frame } = workbench({ sidebar: false });
    const panels: PanelFlag[] = ["terminalOpen", "problemsOpen", "aiOpen"];
    for (const flag of panels) {
      frame.togglePanel(flag);
      expect(store.getState()[flag]).toBe(true);
      expect(store.getState().sidebar).toBe(false);
    }
    frame.showView("snippets");
    expect(store.getState()).toMatchObject({ sidebar: true, sidebarView: "snippets" });
  });

  it("menus open, switch and close; a language choice closes the menu", () => {
    const { store, frame } = workbench();
    frame.toggleMenu("file");
    expect(store.getState().openMenu).toBe("file");
    frame.toggleMenu("lang");
    expect(store.getState().openMenu).toBe("lang");
    frame.toggleMenu("lang");
    expect(store.getState().openMenu).toBe(null);
    frame.toggleMenu("lang");
    frame.chooseLocale("uk");
    expect(store.getState()).toMatchObject({ locale: "uk", openMenu: null });
  });
});

describe("document statistics", () => {
  it.each([
    ["", 1, 0, 0],
    ["one", 1, 1, 3],
    ["  two  words \n", 2, 2, 14],
    ["a\nb\n\nc", 4, 3, 6],
    ["\t \n ", 2, 0, 4],
    ["x\r\ny", 2, 2, 4],
  ])("%j: %i lines, %i words, %i characters", (text, lines, words, characters) => {
    expect(documentStats(text)).toEqual({ lines, words, characters });
  });
});
