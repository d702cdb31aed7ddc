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
import type { Document } from "./documents";

function workbench(backend: Backend, state: Partial<WorkbenchState> = {}, answer = true) {
  const store = createWorkbenchStore({ ...createInitialState(memoryStore()), ...state });
  const timers = manualTimers();
  const { services, asked, revealed } = testServices(store, backend, { answer, timers });
  const { frame, tabs, settings } = workbenchActions(store, services);
  const actions = { ...frame, ...tabs, ...settings };
  /** The notice bar's text as the user sees it. */
  const notice = () => {
    const { notice: message, locale } = store.getState();
    return message === null ? "" : messageText(locale, message);
  };
  return { store, actions, asked, revealed, timers, notice };
}

const doc = (id: number, path: string | null, value = "", savedValue = value): Document => ({
  id,
  path,
  name: path?.split("/").pop() ?? `untitled-${id}.txt`,
  value,
  savedValue,
});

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

describe("documents", () => {
  it("opens a path once, matching open paths without regard to case", async () => {
    const backend = tableBackend({
      read_text_file: ({ path }) => ({ path, content: `text of ${String(path)}` }),
    });
    const { store, actions, timers, revealed } = workbench(backend, {
      tabs: [doc(1, "/Work/A.TXT")],
      nextDocumentId: 2,
    });
    await actions.openPath("/work/a.txt", 7);
    expect(store.getState().tabs).toHaveLength(1);
    timers.advance(200);
    expect(revealed).toEqual([7]);

    store.setState({ notice: { text: "old" } });
    await actions.openPath("/work/b.txt");
    const state = store.getState();
    expect(state.tabs[1]).toEqual({
      id: 2,
      path: "/work/b.txt",
      name: "b.txt",
      value: "text of /work/b.txt",
      savedValue: "text of /work/b.txt",
    });
    expect(state.activeTabId).toBe(2);
    expect(state.notice).toBe(null);
    expect(backend.calls.filter(([cmd]) => cmd === "read_text_file")).toHaveLength(1);
  });

  it("shows a failed read as the back end's text and adds no tab", async () => {
    const backend = tableBackend({
      read_text_file: () => {
        throw new Error("Cannot open file: No such file or directory (os error 2)");
      },
    });
    const { store, actions, notice } = workbench(backend);
    await actions.openPath("/missing");
    expect(notice()).toBe("Cannot open file: No such file or directory (os error 2)");
    expect(store.getState().tabs).toHaveLength(1);
  });

  it("names new documents after their id", async () => {
    const backend = tableBackend({ read_text_file: ({ path }) => ({ path, content: "" }) });
    const { store, actions } = workbench(backend);
    await actions.openPath("/a");
    await actions.openPath("/b");
    actions.newDocument();
    expect(store.getState().tabs.at(-1)?.name).toBe("untitled-4.txt");
    expect(store.getState().activeTabId).toBe(4);
  });

  it("refuses to save over a path another tab holds, comparing with case", async () => {
    const writes: unknown[] = [];
    const backend = tableBackend(
      { write_text_file: (args) => writes.push(args) },
      { save: "/w/a.txt" },
    );
    const { actions, notice } = workbench(backend, {
      tabs: [doc(1, "/w/a.txt"), doc(2, null, "new"), doc(3, "/w/B.txt")],
      locale: "en",
    });
    expect(await actions.saveDocument(2, false)).toBe(false);
    expect(notice()).toBe("This file is already open");
    expect(writes).toEqual([]);

    const caseBackend = tableBackend(
      { write_text_file: (args) => writes.push(args) },
      { save: "/w/b.txt" },
    );
    const other = workbench(caseBackend, { tabs: [doc(2, null, "new"), doc(3, "/w/B.txt")] });
    expect(await other.actions.saveDocument(2, false)).toBe(true);
    expect(other.store.getState().tabs[0]).toEqual({
      id: 2,
      path: "/w/b.txt",
      name: "b.txt",
      value: "new",
      savedValue: "new",
    });
  });

  it("saves a document with a path without a dialog, keeping text typed meanwhile", async () => {
    let finish: () => void = () => {};
    const backend = tableBackend({
      write_text_file: () => new Promise<void>((resolve) => (finish = resolve)),
    });
    const { store, actions } = workbench(backend, { tabs: [doc(1, "/w/a.py", "v1", "")] });
    const saving = actions.saveDocument(1, false);
    await Promise.resolve();
    store.setState((s) => ({ tabs: s.tabs.map((d) => ({ ...d, value: "v2" })) }));
    finish();
    expect(await saving).toBe(true);
    expect(store.getState().tabs[0]).toMatchObject({ value: "v2", savedValue: "v1" });
    expect(backend.calls).toEqual([["write_text_file", { path: "/w/a.py", content: "v1" }]]);
  });

  it("closes the active middle tab by activating the rightmost one", () => {
    const { store, actions, asked } = workbench(browserBackend, {
      tabs: [doc(1, "/a"), doc(2, "/b"), doc(3, "/c")],
      activeTabId: 2,
    });
    actions.closeDocument(2);
    expect(store.getState().activeTabId).toBe(3);
    actions.closeDocument(1);
    expect(store.getState().activeTabId).toBe(3);
    actions.closeDocument(3);
    expect(store.getState().activeTabId).toBe(-1);
    expect(asked).toEqual([]);
  });

  it("asks with three lines before closing a modified tab and keeps it on cancel", () => {
    const { store, actions, asked } = workbench(
      browserBackend,
      { tabs: [doc(1, "/w/a.py", "new", "old")], locale: "uk" },
      false,
    );
    actions.closeDocument(1);
    expect(asked).toEqual(["Незбережені зміни\na.py\nЗакрити без збереження змін?"]);
    expect(store.getState().tabs).toHaveLength(1);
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
