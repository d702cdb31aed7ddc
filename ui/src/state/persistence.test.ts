import { describe, expect, it } from "vitest";
import { memoryStore } from "../services/storage";
import { startPersistence } from "./persistence";
import { manualTimers } from "./testSupport";
import { createInitialState, createWorkbenchStore } from "./workbench";

function start(initial: Record<string, string> = {}) {
  const kv = memoryStore(initial);
  const timers = manualTimers();
  const store = createWorkbenchStore(createInitialState(kv));
  kv.writes.length = 0;
  startPersistence(store, kv, timers);
  return { kv, timers, store };
}

describe("writing the store", () => {
  it("writes every key back at start, replacing invalid values by their defaults", () => {
    const { kv } = start({
      "veltrane.fontSize": "40",
      "veltrane.locale": "de",
      "veltrane.theme": "Aurora",
      "veltrane.plugins": '["trim","gone"]',
      "veltrane.effects.v1": "{broken",
      "veltrane.drafts.v1": "[]",
    });
    const written = Object.fromEntries(kv.writes);
    expect(kv.writes).toHaveLength(19);
    expect(written["veltrane.fontSize"]).toBe("14");
    expect(written["veltrane.locale"]).toBe("ru");
    expect(written["veltrane.theme"]).toBe("aurora");
    expect(written["veltrane.plugins"]).toBe('["trim"]');
    expect(written["veltrane.minimap"]).toBe("true");
    expect(written["veltrane.bookmarks.v1"]).toBe("[]");
    // The effects are written only by an effect change, the drafts only after a tab change.
    expect(kv.entries.get("veltrane.effects.v1")).toBe("{broken");
    expect(kv.entries.get("veltrane.drafts.v1")).toBe("[]");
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
});
