import { describe, expect, it } from "vitest";
import { memoryStore } from "../services/storage";
import type { SearchHit } from "../services/records";
import { tableBackend, testServices } from "./testSupport";
import { stoppedEarlyLine } from "./search";
import { createInitialState, createWorkbenchStore, workbenchActions } from "./workbench";

const earlier: SearchHit[] = [{ path: "/p/old.ts", line: 4, preview: "old" }];
const found: SearchHit[] = [
  { path: "/p/b.ts", line: 9, preview: "a a" },
  { path: "/p/b.ts", line: 9, preview: "a a" },
  { path: "/p/a.ts", line: 1, preview: " a" },
];

describe("running the search", () => {
  const cases: {
    name: string;
    root: string | null;
    query: string;
    reply: SearchHit[] | string;
    sent: string | null; // the query the back end received; null: not called
    results: SearchHit[];
    notice: string | null;
  }[] = [
    {
      name: "the matches replace the earlier ones in the order given",
      root: "/p",
      query: "a",
      reply: found,
      sent: "a",
      results: found,
      notice: null,
    },
    {
      name: "white space at the ends of the query is sent",
      root: "/p",
      query: " a ",
      reply: found,
      sent: " a ",
      results: found,
      notice: null,
    },
    {
      name: "a blank query empties the list without a call or an error",
      root: "/p",
      query: "   ",
      reply: found,
      sent: null,
      results: [],
      notice: "earlier notice",
    },
    {
      name: "no folder open: the list empties",
      root: null,
      query: "a",
      reply: found,
      sent: null,
      results: [],
      notice: "earlier notice",
    },
    {
      name: "a failure keeps the earlier matches and shows its text",
      root: "/p",
      query: "a",
      reply: "Cannot open folder: Permission denied (os error 13)",
      sent: "a",
      results: earlier,
      notice: "Cannot open folder: Permission denied (os error 13)",
    },
  ];
  it.each(cases)("$name", async ({ root, query, reply, sent, results, notice }) => {
    const backend = tableBackend({
      search_project: () => {
        if (typeof reply === "string") throw new Error(reply);
        return reply;
      },
    });
    const store = createWorkbenchStore({
      ...createInitialState(memoryStore()),
      root,
      searchResults: earlier,
      notice: { text: "earlier notice" },
    });
    const { search } = workbenchActions(store, testServices(store, backend).services);
    search.setSearchQuery(query);
    expect(backend.calls).toEqual([]); // typing does not search
    const running = search.runSearch();
    if (sent !== null) expect(store.getState().searching).toBe(true);
    await running;
    // A search that succeeds with fewer than 120 hits then asks whether files went unread.
    const extent = typeof reply === "string" ? [] : [["search_project_extent", { root }]];
    expect(backend.calls).toEqual(
      sent === null ? [] : [["search_project", { root, query: sent }], ...extent],
    );
    const state = store.getState();
    expect(state.searchResults).toEqual(results);
    expect(state.searching).toBe(false);
    expect(state.notice).toEqual(notice === null ? null : { text: notice });
  });
});

describe("search past the capped search", () => {
  const many = (n: number): SearchHit[] =>
    Array.from({ length: n }, (_, i) => ({ path: "/p/a.ts", line: i + 1, preview: "x" }));

  it.each([
    {
      name: "120 hits: stopped at the hit limit",
      hits: 120,
      more: false,
      stopped: true,
      line: "hits",
    },
    { name: "fewer hits, files left unread", hits: 3, more: true, stopped: true, line: "files" },
    { name: "fewer hits, every file read", hits: 3, more: false, stopped: false, line: null },
    { name: "no hits, files left unread", hits: 0, more: true, stopped: true, line: "noMatches" },
    { name: "no hits, every file read", hits: 0, more: false, stopped: false, line: null },
  ])(
    "the capped search says when it stopped early: $name",
    async ({ hits, more, stopped, line }) => {
      const backend = tableBackend({
        search_project: () => many(hits),
        search_project_extent: () => ({ files: more ? 1000 : 10, more }),
      });
      const store = createWorkbenchStore({ ...createInitialState(memoryStore()), root: "/p" });
      const { search } = workbenchActions(store, testServices(store, backend).services);
      search.setSearchQuery("x");
      await search.runSearch();
      expect(store.getState().searchStoppedEarly).toBe(stopped);
      expect(stoppedEarlyLine(store.getState())).toBe(line);
    },
  );
});
