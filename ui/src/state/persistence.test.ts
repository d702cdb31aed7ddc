import { afterEach, describe, expect, it } from "vitest";
import { activeEditor, type EditorHandle } from "../services/activeEditor";
import { memoryStore } from "../services/storage";
import { restoreNewerDrafts, startPersistence, type DraftsCopy } from "./persistence";
import { manualTimers, tableBackend, testServices } from "./testSupport";
import { createInitialState, createWorkbenchStore, workbenchActions } from "./workbench";

function start(initial: Record<string, string> = {}) {
  const kv = memoryStore(initial);
  const timers = manualTimers();
  const store = createWorkbenchStore(createInitialState(kv));
  kv.writes.length = 0;
  const persistence = startPersistence(store, kv, timers);
  return { kv, timers, store, persistence };
}

afterEach(() => activeEditor.set(null));

/** An editor showing document `id` whose text is `text.now`; `type` changes it as a key would. */
function editorOf(id: number) {
  const text = { now: "" };
  const handle = { documentId: id, text: () => text.now } as EditorHandle;
  activeEditor.set(handle);
  return (next: string) => {
    text.now = next;
    activeEditor.notifyEdit(id);
  };
}

const drafts = (kv: ReturnType<typeof memoryStore>) =>
  JSON.parse(kv.entries.get("veltrane.drafts.v1") ?? "null") as unknown;

describe("writing the store", () => {
  it("writes every key back at start, replacing invalid values by their defaults", () => {
    const { kv } = start({
      "veltrane.fontSize": "40",
      "veltrane.locale": "de",
      "veltrane.theme": "Aurora",
      "veltrane.plugins": '["trim","gone"]',
      "veltrane.effects.v1": "{broken",
      "veltrane.drafts.v1": "[]",
      "veltrane.screenReader": "sometimes",
      "veltrane.languageServers": '{"clangd":"not a list"}',
      "veltrane.debugBreakpoints": '{"/p":[{"path":"/p/a.c","line":0},{"path":"/p/a.c","line":3}]}',
    });
    const written = Object.fromEntries(kv.writes);
    expect(kv.writes).toHaveLength(29);
    expect(written["veltrane.debugBreakpoints"]).toBe(
      '{"/p":[{"path":"/p/a.c","line":3,"enabled":true}]}',
    );
    expect(written["veltrane.fontSize"]).toBe("14");
    expect(written["veltrane.locale"]).toBe("ru");
    expect(written["veltrane.theme"]).toBe("aurora");
    expect(written["veltrane.plugins"]).toBe('["trim"]');
    expect(written["veltrane.minimap"]).toBe("true");
    expect(written["veltrane.bookmarks.v1"]).toBe("[]");
    expect(written["veltrane.screenReader"]).toBe("auto");
    expect(written["veltrane.languageServers"]).toBe("{}");
    expect(written["veltrane.gitAutoFetch"]).toBe("true");
    expect(written["veltrane.gitChangeMarks"]).toBe("true");
    // The effects are written only by an effect change, the drafts only after a tab change.
    expect(kv.entries.get("veltrane.effects.v1")).toBe("{broken");
    expect(kv.entries.get("veltrane.drafts.v1")).toBe("[]");
  });

  it("keeps the change marks switch across a restart: on by default, off once turned off", () => {
    const { kv, store } = start();
    const actions = workbenchActions(store, testServices(store, tableBackend({})).services);
    expect(store.getState().gitChangeMarks).toBe(true);
    kv.writes.length = 0;
    actions.gitWork.setChangeMarks(false);
    expect(kv.writes).toEqual([["veltrane.gitChangeMarks", "false"]]);
    const again = createWorkbenchStore(createInitialState(kv));
    expect(again.getState().gitChangeMarks).toBe(false);
    actions.gitWork.setChangeMarks(true);
    expect(createInitialState(kv).gitChangeMarks).toBe(true);
  });

  it("writes only the keys whose values changed", () => {
    const { kv, store } = start();
    kv.writes.length = 0;
    store.setState({ fontSize: 15, notice: { text: "x" }, compactMode: false });
    store.setState({ wordWrap: true, recentFolders: ["/w"] });
    expect(kv.writes).toEqual([
      ["veltrane.fontSize", "15"],
      ["veltrane.wrap", "true"],
      ["veltrane.recent.v1", '["/w"]'],
    ]);
  });

  it("writes the drafts 900 ms after the last change of the tabs", () => {
    const { kv, store, timers } = start();
    const edit = (value: string) =>
      store.setState((s) => ({ tabs: s.tabs.map((doc) => ({ ...doc, value })) }));
    edit("a");
    timers.advance(600);
    edit("ab");
    timers.advance(899);
    expect(kv.entries.has("veltrane.drafts.v1")).toBe(false);
    timers.advance(1);
    expect(JSON.parse(kv.entries.get("veltrane.drafts.v1") ?? "")).toEqual([
      { path: null, name: "hello.py", value: "ab" },
    ]);
  });

  it.each<[string, number[], number, boolean]>([
    // label, ms between keys, quiet after the last key, written
    ["one key, 900 ms quiet", [], 900, true],
    ["one key, 899 ms quiet", [], 899, false],
    ["keys 500 ms apart restart the wait", [500, 500, 500], 899, false],
    ["keys 500 ms apart, then 900 ms quiet", [500, 500, 500], 900, true],
  ])("writes typing in the editor after 900 ms of quiet: %s", (_label, gaps, quiet, written) => {
    const { kv, timers } = start();
    const type = editorOf(1);
    let text = "";
    type((text += "a"));
    for (const gap of gaps) {
      timers.advance(gap);
      type((text += "a"));
    }
    timers.advance(quiet);
    expect(drafts(kv)).toEqual(written ? [{ path: null, name: "hello.py", value: text }] : null);
  });

  it("takes the editor's text into the document when it writes, and no second write follows", () => {
    const { kv, timers, store } = start();
    const type = editorOf(1);
    type("typed");
    timers.advance(900);
    expect(store.getState().tabs[0].value).toBe("typed");
    kv.writes.length = 0;
    timers.advance(5000);
    expect(kv.writes).toEqual([]);
  });

  it("writes at once when the page goes away", () => {
    const { kv, persistence } = start();
    const type = editorOf(1);
    type("last keys");
    persistence.writeDrafts();
    expect(drafts(kv)).toEqual([{ path: null, name: "hello.py", value: "last keys" }]);
  });
});

describe("the drafts' flushed copy", () => {
  // A copy held in memory, as the back end's file would hold it.
  function copyStore() {
    let text: string | null = null;
    const writes: string[] = [];
    const copy: DraftsCopy = {
      write: (next) => {
        text = next;
        writes.push(next);
      },
      read: () => Promise.resolve(text),
    };
    return { copy, writes, text: () => text };
  }

  it("follows the last key sooner than the storage, and a restart after a kill takes it", async () => {
    const kv = memoryStore();
    const timers = manualTimers();
    const store = createWorkbenchStore(createInitialState(kv));
    const { copy, writes } = copyStore();
    let clock = 1000;
    startPersistence(store, kv, timers, copy, () => clock);
    const type = editorOf(1);
    type("print('last keys')\n");
    clock += 300;
    timers.advance(300);
    expect(writes).toHaveLength(1);
    expect(kv.entries.get("veltrane.drafts.v1")).toBeUndefined(); // the storage is still behind

    // Killed here; the next start reads the storage's older drafts, then the copy.
    activeEditor.set(null);
    const restarted = createWorkbenchStore(createInitialState(kv));
    expect(await restoreNewerDrafts(restarted, kv, copy)).toBe(true);
    expect(restarted.getState().tabs.map((doc) => doc.value)).toEqual(["print('last keys')\n"]);
    expect(drafts(kv)).toEqual([{ path: null, name: "hello.py", value: "print('last keys')\n" }]);
    // Taken once: the storage is as new as the copy now.
    expect(await restoreNewerDrafts(createWorkbenchStore(createInitialState(kv)), kv, copy)).toBe(
      false,
    );
  });

  it.each([
    ["older than the storage", 500, false],
    ["newer, but the person typed meanwhile", 5000, true],
  ])("is left alone when %s", async (_name, copyAt, typed) => {
    const kv = memoryStore({
      "veltrane.drafts.v1": JSON.stringify([{ path: null, name: "a.txt", value: "stored" }]),
      "veltrane.draftsSavedAt.v1": "1000",
    });
    const store = createWorkbenchStore(createInitialState(kv));
    const copy: DraftsCopy = {
      write: () => undefined,
      read: async () => {
        if (typed) store.setState({ tabs: [{ ...store.getState().tabs[0], value: "typed" }] });
        return JSON.stringify({
          savedAt: copyAt,
          drafts: [{ path: null, name: "a.txt", value: "copy" }],
        });
      },
    };
    expect(await restoreNewerDrafts(store, kv, copy)).toBe(false);
    expect(store.getState().tabs[0].value).toBe(typed ? "typed" : "stored");
  });
});
