import { describe, expect, it } from "vitest";
import { memoryStore } from "../services/storage";
import type { SearchAllMatch } from "../services/records";
import { tableBackend, testServices } from "./testSupport";
import {
  createInitialState,
  createWorkbenchStore,
  workbenchActions,
  type WorkbenchActions,
} from "./workbench";

describe("Search all and replace across files", () => {
  function streamingSetup(handlers: Parameters<typeof tableBackend>[0] = {}) {
    const backend = tableBackend({
      search_all_start: () => "s1",
      stream_end: () => true,
      ...handlers,
    });
    const store = createWorkbenchStore({ ...createInitialState(memoryStore()), root: "/p" });
    const { services, streams } = testServices(store, backend);
    const actions = workbenchActions(store, services);
    return { backend, store, streams, actions };
  }

  const match = (line: number, column: number, text: string, offset = 0): SearchAllMatch => ({
    line,
    column,
    length: text.length,
    offset,
    bytes: text.length,
    before: "",
    text,
    after: "",
  });

  it.each([
    {
      name: "match case",
      change: (a: WorkbenchActions) => a.search.toggleSearchOption("matchCase"),
      args: { matchCase: true, wholeWord: false, regex: false, include: null, exclude: null },
    },
    {
      name: "globs",
      change: (a: WorkbenchActions) => {
        a.search.setSearchInclude("*.ts");
        a.search.setSearchExclude("  ");
      },
      args: { matchCase: false, wholeWord: false, regex: false, include: "*.ts", exclude: null },
    },
    {
      name: "regular expression and whole word",
      change: (a: WorkbenchActions) => {
        a.search.toggleSearchOption("regex");
        a.search.toggleSearchOption("wholeWord");
      },
      args: { matchCase: false, wholeWord: true, regex: true, include: null, exclude: null },
    },
  ])("an option sends the search to Search all: $name", async ({ change, args }) => {
    const { backend, actions } = streamingSetup();
    actions.search.setSearchQuery("needle");
    change(actions);
    await actions.search.runSearch();
    expect(backend.calls).toEqual([
      [
        "search_all_start",
        { root: "/p", query: "needle", ...args, replace: null, documents: null },
      ],
    ]);
  });

  it("streams files in, groups them by file with counts, and stops on request", async () => {
    const { backend, store, streams, actions } = streamingSetup();
    actions.search.setSearchQuery("x");
    await actions.search.runSearchAll();
    await streams.receive([
      {
        id: "s1",
        events: [
          { kind: "file", path: "/p/a.ts", hash: "h1", count: 3, matches: [match(1, 1, "x")] },
          { kind: "progress", files: 500 },
          { kind: "file", path: "/p/b.ts", hash: "h2", count: 1, matches: [match(4, 2, "x")] },
          { kind: "file", path: "/p/a.ts", hash: "h1", count: 0, matches: [match(9, 1, "x")] },
        ],
      },
    ]);
    await Promise.resolve();
    let result = store.getState().searchAll;
    expect(result?.running).toBe(true);
    expect(result?.progress).toBe(500);
    expect(result?.files.map((g) => [g.path, g.count, g.matches.map((m) => m.line)])).toEqual([
      ["/p/a.ts", 3, [1, 9]],
      ["/p/b.ts", 1, [4]],
    ]);
    await actions.search.cancelSearchAll();
    expect(backend.calls.at(-1)).toEqual(["stream_end", { id: "s1" }]);
    await streams.receive([{ id: "s1", events: [], end: { error: null } }]);
    result = store.getState().searchAll;
    expect(result?.running).toBe(false);
    expect(result?.cancelled).toBe(true);
    expect(result?.files).toHaveLength(2); // what was found stays
  });

  it("a query that does not compile is said under the input and nothing else changes", async () => {
    const error = "Invalid regular expression: missing closing parenthesis (at character 3)";
    const { store, actions } = streamingSetup({
      search_all_start: () => {
        throw new Error(error);
      },
    });
    actions.search.setSearchQuery("a(b");
    actions.search.toggleSearchOption("regex");
    await actions.search.runSearch();
    expect(store.getState().searchError).toBe(error);
    expect(store.getState().searchAll).toBeNull();
    expect(store.getState().notice).toBeNull();
  });

  it("replace all: open documents through the editor, other files through the back end", async () => {
    const { backend, store, streams, actions } = streamingSetup({
      replace_in_files: () => [
        { path: "/p/closed.ts", replaced: 2, hash: "h9", note: null },
        {
          path: "/p/changed.ts",
          replaced: 0,
          hash: null,
          note: "Changed since the search: not replaced",
        },
      ],
    });
    store.setState({
      tabs: [
        // Edited since the search: one match moved, one is still in place.
        {
          id: 1,
          path: "/p/open.ts",
          name: "open.ts",
          value: "x = 1\nnew line\nold x\n",
          savedValue: "",
        },
      ],
    });
    actions.search.toggleReplace();
    actions.search.setReplaceText("yy");
    actions.search.setSearchQuery("x");
    await actions.search.runSearch();
    await streams.receive([
      {
        id: "s1",
        events: [
          {
            kind: "file",
            path: "/p/open.ts",
            hash: "h0",
            count: 2,
            matches: [match(1, 1, "x"), { ...match(2, 5, "x"), replacement: "yy" }],
          },
          {
            kind: "file",
            path: "/p/closed.ts",
            hash: "h1",
            count: 3,
            matches: [match(1, 1, "x", 0), match(1, 3, "x", 2)],
          },
          {
            kind: "file",
            path: "/p/changed.ts",
            hash: "h2",
            count: 1,
            matches: [match(1, 1, "x", 0)],
          },
        ],
        end: { error: null },
      },
    ]);
    // The edited open document was searched as it is in the editor.
    expect(backend.calls[0][1].documents).toBe(
      JSON.stringify({ "/p/open.ts": "x = 1\nnew line\nold x\n" }),
    );
    await actions.search.replace();
    expect(store.getState().tabs[0].value).toBe("yy = 1\nnew line\nold x\n");
    const sent = backend.calls.find(([cmd]) => cmd === "replace_in_files");
    expect(JSON.parse(sent?.[1].edits as string)).toEqual([
      {
        path: "/p/closed.ts",
        hash: "h1",
        edits: [
          { offset: 0, bytes: 1, replacement: "yy" },
          { offset: 2, bytes: 1, replacement: "yy" },
        ],
      },
      { path: "/p/changed.ts", hash: "h2", edits: [{ offset: 0, bytes: 1, replacement: "yy" }] },
    ]);
    const state = store.getState();
    expect(state.replacedCount).toBe(3);
    expect(state.replaceNotes).toEqual([
      { path: "/p/open.ts", note: { key: "search.movedNote" } },
      { path: "/p/changed.ts", note: { text: "Changed since the search: not replaced" } },
    ]);
    // What was replaced or dropped leaves the list; the unlisted match of closed.ts stays counted.
    expect(state.searchAll?.files.map((g) => [g.path, g.count, g.hash])).toEqual([
      ["/p/closed.ts", 1, "h9"],
    ]);
  });
});
