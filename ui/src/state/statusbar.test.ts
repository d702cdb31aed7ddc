import { describe, expect, it } from "vitest";
import { t } from "../i18n/texts";
import type { EditorMarker } from "../services/activeEditor";
import { memoryStore } from "../services/storage";
import type { Document } from "./documents";
import {
  DIAGNOSTICS_INTERVAL_MS,
  problemsFromMarkers,
  startDiagnosticsPoll,
  statusTexts,
  type PageVisibility,
  type Problem,
  type StatusTexts,
} from "./statusbar";
import { problemText } from "./problemRows";
import { browserBackend, manualTimers, testServices } from "./testSupport";
import { createInitialState, createWorkbenchStore, workbenchActions } from "./workbench";

const doc = (id: number, name: string): Document => ({
  id,
  path: null,
  name,
  value: "",
  savedValue: "",
});
const problem = (line: number, severity = 8): Problem => ({ line, message: `m${line}`, severity });
const marker = (line: number, severity = 8): EditorMarker => ({
  startLineNumber: line,
  message: `m${line}`,
  severity,
});

describe("status bar texts", () => {
  const base = {
    tabs: [doc(1, "main.ts"), doc(2, "notes.txt"), doc(3, "Dockerfile")],
    activeTabId: 1,
    cursorPosition: { line: 1, column: 1 },
    problems: [] as Problem[],
    tabSize: 2,
  };

  it("shows line 1, column 1 and zero problems at start", () => {
    const state = createInitialState(memoryStore());
    const texts = statusTexts(state, (key) => t(state.locale, key));
    expect(texts).toEqual({
      language: "python",
      position: "Ln 1, Col 1",
      encoding: "UTF-8",
      indentation: "Spaces: 2",
      problems: "0 Problems",
      theme: "Midnight Aurora",
      version: "Версия 50.0.0",
    });
  });

  it.each([
    [{ activeTabId: 1 }, "language", "typescript"],
    [{ activeTabId: 2 }, "language", "plaintext"],
    [{ activeTabId: 3 }, "language", "dockerfile"],
    [{ activeTabId: -1 }, "language", "—"],
    [{ activeTabId: 9 }, "language", "—"],
    [{ cursorPosition: { line: 120, column: 17 } }, "position", "Ln 120, Col 17"],
    [{ tabSize: 4 }, "indentation", "Spaces: 4"],
    [{ problems: [problem(1, 4), problem(2, 4)] }, "problems", "2 Problems"],
    [{ problems: [problem(1)] }, "problems", "1 Problems"],
    [{ problems: [problem(1)], taskProblemCount: 2 }, "problems", "3 Problems"],
  ] as [Partial<typeof base> & { taskProblemCount?: number }, keyof StatusTexts, string][])(
    "%j: %s reads %j",
    (change, item, expected) => {
      const texts = statusTexts({ ...base, ...change }, (key) => t("ru", key));
      expect(texts[item]).toBe(expected);
    },
  );

  it.each([
    ["ru", "Версия 50.0.0"],
    ["uk", "Версія 50.0.0"],
    ["en", "Version 50.0.0"],
  ] as const)("version in %s", (locale, expected) => {
    expect(statusTexts(base, (key) => t(locale, key)).version).toBe(expected);
  });

  it("problem rows read Строка N: message", () => {
    expect(problemText({ line: 12, message: "Cannot find name 'x'.", severity: 8 })).toBe(
      "Строка 12: Cannot find name 'x'.",
    );
  });
});

describe("problems", () => {
  it("keeps the first 100 markers in the editor's order", () => {
    const markers = Array.from({ length: 130 }, (_, i) => marker(130 - i, i % 2 ? 4 : 8));
    const problems = problemsFromMarkers(markers);
    expect(problems).toHaveLength(100);
    expect(problems[0]).toEqual({ line: 130, message: "m130", severity: 8 });
    expect(problems[99]).toEqual({ line: 31, message: "m31", severity: 4 });
  });

  it("toggles the panel, and a row reveals its line in the document the problems are of", () => {
    const store = createWorkbenchStore({
      ...createInitialState(memoryStore()),
      tabs: [doc(1, "a.ts"), doc(2, "b.css")],
      activeTabId: 2,
      homeVisible: true,
    });
    const { services } = testServices(store, browserBackend);
    const { statusbar } = workbenchActions(store, services);
    statusbar.toggleProblems();
    expect(store.getState().problemsOpen).toBe(true);
    statusbar.toggleProblems();
    expect(store.getState().problemsOpen).toBe(false);
    // Read while b.css was shown; shown again from the home page, at the problem's line.
    statusbar.takeMarkers([marker(42)]);
    store.setState({ activeTabId: 1 });
    statusbar.takeMarkers(null);
    statusbar.goToLine(42);
    expect(store.getState()).toMatchObject({
      activeTabId: 2,
      homeVisible: false,
      pendingReveal: { documentId: 2, line: 42 },
    });
  });
});

describe("the diagnostics poll", () => {
  function setup() {
    const store = createWorkbenchStore(createInitialState(memoryStore()));
    const { services } = testServices(store, browserBackend);
    const { statusbar } = workbenchActions(store, services);
    const timers = manualTimers();
    let visible = true;
    const listeners = new Set<() => void>();
    const page: PageVisibility = {
      visible: () => visible,
      watch: (listener) => {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
    };
    const setVisible = (value: boolean) => {
      visible = value;
      for (const listener of listeners) listener();
    };
    let markers: EditorMarker[] | null = [marker(3)];
    let reads = 0;
    const stop = startDiagnosticsPoll(
      timers,
      page,
      () => {
        reads++;
        return markers;
      },
      statusbar.takeMarkers,
    );
    return {
      store,
      timers,
      setVisible,
      stop,
      reads: () => reads,
      setMarkers: (next: EditorMarker[] | null) => (markers = next),
      listeners,
    };
  }

  it("reads the markers every interval while the page is visible", () => {
    const { store, timers, reads, setMarkers } = setup();
    timers.advance(DIAGNOSTICS_INTERVAL_MS - 1);
    expect(reads()).toBe(0);
    timers.advance(1);
    expect(store.getState().problems).toEqual([problem(3)]);
    setMarkers([marker(5, 4), marker(9, 1)]);
    timers.advance(DIAGNOSTICS_INTERVAL_MS);
    expect(store.getState().problems).toEqual([problem(5, 4), problem(9, 1)]);
    expect(reads()).toBe(2);
  });

  it("keeps the last list while no editor is shown", () => {
    const { store, timers, setMarkers } = setup();
    timers.advance(DIAGNOSTICS_INTERVAL_MS);
    setMarkers(null);
    timers.advance(DIAGNOSTICS_INTERVAL_MS * 3);
    expect(store.getState().problems).toEqual([problem(3)]);
  });

  it("does not replace an unchanged list", () => {
    const { store, timers } = setup();
    timers.advance(DIAGNOSTICS_INTERVAL_MS);
    const first = store.getState().problems;
    timers.advance(DIAGNOSTICS_INTERVAL_MS);
    expect(store.getState().problems).toBe(first);
  });

  it("does nothing while the page is hidden and resumes when it shows", () => {
    const { store, timers, setVisible, reads, setMarkers } = setup();
    setVisible(false);
    setMarkers([marker(7)]);
    timers.advance(DIAGNOSTICS_INTERVAL_MS * 10);
    expect(reads()).toBe(0);
    setVisible(true);
    setVisible(true);
    timers.advance(DIAGNOSTICS_INTERVAL_MS);
    expect(reads()).toBe(1);
    expect(store.getState().problems).toEqual([problem(7)]);
  });

  it("stops for good", () => {
    const { timers, stop, reads, listeners } = setup();
    stop();
    timers.advance(DIAGNOSTICS_INTERVAL_MS * 5);
    expect(reads()).toBe(0);
    expect(listeners.size).toBe(0);
  });
});
