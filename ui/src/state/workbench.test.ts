import { describe, expect, it } from "vitest";
import { memoryStore } from "../services/storage";
import type { Backend } from "../services/backend";
import { messageText } from "../i18n/texts";
import { browserBackend, manualTimers, tableBackend, testServices } from "./testSupport";
import {
  createInitialState,
  createWorkbenchStore,
  workbenchActions,
  type WorkbenchState,
} from "./workbench";

function workbench(backend: Backend, state: Partial<WorkbenchState> = {}, answer = true) {
  const store = createWorkbenchStore({ ...createInitialState(memoryStore()), ...state });
  const timers = manualTimers();
  const { services, asked } = testServices(store, backend, { answer, timers });
  const { frame, tabs, settings } = workbenchActions(store, services);
  const actions = { ...frame, ...tabs, ...settings };
  /** The notice bar's text as the user sees it. */
  const notice = () => {
    const { notice: message, locale } = store.getState();
    return message === null ? "" : messageText(locale, message);
  };
  return { store, actions, asked, timers, notice };
}

describe("outside the program's window", () => {
  it.each(["ru", "uk", "en"] as const)("open and save show the fallback text (%s)", async (l) => {
    const { store, actions, notice } = workbench(browserBackend, { locale: l });
    const fallback = {
      ru: "Веб-просмотр: сохранение на диск доступно в настольном приложении.",
      uk: "Перегляд у браузері: збереження на диск доступне в настільній програмі.",
      en: "Browser preview: disk saving is available in the desktop app.",
    }[l];
    await actions.openFileDialog();
    expect(notice()).toBe(fallback);
    store.setState({ notice: null });
    expect(await actions.saveDocument(1, false)).toBe(false);
    expect(notice()).toBe(fallback);
    store.setState({ notice: null });
    await actions.openPath("/etc/hostname");
    expect(notice()).toBe(fallback);
    expect(store.getState().homeVisible).toBe(false);
  });
});

describe("preferences and notices", () => {
  it("keeps Ctrl + wheel steps within 11 to 32", () => {
    const { store, actions } = workbench(browserBackend, { fontSize: 31 });
    actions.stepFontSize(1);
    actions.stepFontSize(1);
    expect(store.getState().fontSize).toBe(32);
    store.setState({ fontSize: 11.5 });
    actions.stepFontSize(-1);
    expect(store.getState().fontSize).toBe(11);
  });

  it("shows an error's message, or the text form of anything else", () => {
    const { actions, notice } = workbench(browserBackend);
    actions.showError(new Error("Git не найден: x"));
    expect(notice()).toBe("Git не найден: x");
    actions.showError("plain text");
    expect(notice()).toBe("plain text");
  });
});

describe("a save and the explorer", () => {
  const tree = [{ name: "a.txt", path: "/w/a.txt", isDir: false, children: [] }];
  it.each([
    ["with a folder open the tree is read again", "/w", [["list_project", { root: "/w" }]]],
    ["without a folder nothing is listed", null, []],
  ] as const)("%s", async (_name, root, listed) => {
    const backend = tableBackend({ write_text_file: () => null, list_project: () => tree });
    const { store, actions } = workbench(backend, {
      root,
      tabs: [
        {
          id: 1,
          name: "a.txt",
          path: "/w/a.txt",
          value: "new",
          savedValue: "",
        },
      ],
      activeTabId: 1,
    });
    expect(await actions.saveDocument(1, false)).toBe(true);
    await Promise.resolve();
    expect(backend.calls.filter(([cmd]) => cmd === "list_project")).toEqual(listed);
    if (root !== null) expect(store.getState().tree).toEqual(tree);
  });
});
