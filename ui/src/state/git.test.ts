import { describe, expect, it } from "vitest";
import type { Backend } from "../services/backend";
import type { GitOverview } from "../services/records";
import { memoryStore } from "../services/storage";
import { watchGitView } from "./git";
import { canCommit } from "./gitCommit";
import { browserBackend, tableBackend, testServices } from "./testSupport";
import { createInitialState, createWorkbenchStore, workbenchActions } from "./workbench";
import type { WorkbenchState } from "./workbench";

const POSITION = { head: "abc1234", upstream: "", ahead: 0, behind: 0 };
const OVERVIEW: GitOverview = {
  ...POSITION,
  branch: "main",
  files: [
    { status: " M", path: "a.txt", staged: false },
    { status: "M ", path: "b.txt", staged: true },
  ],
  log: ["abc1234  2024-05-01  first"],
};
const NEWER: GitOverview = {
  branch: "main",
  files: [],
  log: ["def5678  2024-05-02  second"],
  ...POSITION,
};

function workbench(backend: Backend, state: Partial<WorkbenchState> = {}) {
  const store = createWorkbenchStore({
    ...createInitialState(memoryStore()),
    root: "/work/repo",
    ...state,
  });
  const { services } = testServices(store, backend);
  const { git } = workbenchActions(store, services);
  return { store, git, get: store.getState };
}

const fail = (text: string) => () => {
  throw new Error(text);
};

describe("Git operations", () => {
  it("a refresh loads the overview, clears the old error and ends not busy", async () => {
    const backend = tableBackend({ git_overview: () => OVERVIEW });
    const { git, get } = workbench(backend, { gitError: "old", gitDiff: "kept diff" });
    const pending = git.refreshGit();
    expect(get().gitBusy).toBe(true);
    expect(get().gitError).toBe("");
    await pending;
    expect(get()).toMatchObject({ gitOverview: OVERVIEW, gitBusy: false, gitDiff: "kept diff" });
    expect(backend.calls).toEqual([["git_overview", { root: "/work/repo" }]]);
  });

  it("a failed refresh shows the back end's text as it is and removes the overview", async () => {
    const text = "fatal: not a git repository (or any of the parent directories): .git";
    const { git, get } = workbench(tableBackend({ git_overview: fail(text) }), {
      gitOverview: OVERVIEW,
      gitDiff: "kept diff",
      commitMessage: "kept message",
    });
    await git.refreshGit();
    expect(get()).toMatchObject({
      gitOverview: null,
      gitError: text,
      gitBusy: false,
      gitDiff: "kept diff",
      commitMessage: "kept message",
    });
  });

  it.each([
    ["without a folder", tableBackend({ git_overview: () => OVERVIEW }), null],
    ["outside the program's window", browserBackend, "/work/repo"],
  ])("a refresh does nothing %s", async (_, backend, root) => {
    const { git, get } = workbench(backend, { root });
    await git.refreshGit();
    expect(get()).toMatchObject({ gitOverview: null, gitError: "", gitBusy: false });
  });

  it.each([
    [true, "a.txt"],
    [false, "b.txt"],
  ])("staging (%s) calls git_stage, then reloads the overview", async (stage, path) => {
    const backend = tableBackend({ git_stage: () => null, git_overview: () => NEWER });
    const { git, get } = workbench(backend, { gitOverview: OVERVIEW });
    const pending = git.stageFile(path, stage);
    expect(get().gitBusy).toBe(true);
    await pending;
    expect(get()).toMatchObject({ gitOverview: NEWER, gitBusy: false, gitError: "" });
    expect(backend.calls).toEqual([
      ["git_stage", { root: "/work/repo", path, stage }],
      ["git_overview", { root: "/work/repo" }],
    ]);
  });

  it("a failed stage keeps the overview, shows the error and does not refresh", async () => {
    const backend = tableBackend({
      git_stage: fail("Некорректный путь"),
      git_overview: () => NEWER,
    });
    const { git, get } = workbench(backend, { gitOverview: OVERVIEW });
    await git.stageFile(" ", true);
    expect(get()).toMatchObject({
      gitOverview: OVERVIEW,
      gitError: "Некорректный путь",
      gitBusy: false,
    });
    expect(backend.calls.map(([name]) => name)).toEqual(["git_stage"]);
  });

  it.each<[[path?: string, staged?: boolean], Record<string, unknown>]>([
    [[], { root: "/work/repo", staged: false }],
    [["a.txt"], { root: "/work/repo", path: "a.txt", staged: false }],
    [["b.txt", true], { root: "/work/repo", path: "b.txt", staged: true }],
    [[undefined, true], { root: "/work/repo", staged: true }],
  ])("showDiff(%j) sends %j", async (args, sent) => {
    const backend = tableBackend({ git_diff: () => "diff --git a/a.txt b/a.txt\n" });
    const { git, get } = workbench(backend, { gitError: "earlier error" });
    await git.showDiff(...args);
    expect(backend.calls).toEqual([["git_diff", sent]]);
    expect(get()).toMatchObject({
      gitDiff: "diff --git a/a.txt b/a.txt\n",
      gitError: "earlier error",
      gitBusy: false,
    });
  });

  it("a failed diff keeps the last diff and the overview", async () => {
    const { git, get } = workbench(tableBackend({ git_diff: fail("fatal: bad revision") }), {
      gitOverview: OVERVIEW,
      gitDiff: "old diff",
    });
    await git.showDiff("a.txt");
    expect(get()).toMatchObject({
      gitOverview: OVERVIEW,
      gitDiff: "old diff",
      gitError: "fatal: bad revision",
    });
  });

  it("a commit sends the message as typed, shows 350 characters of the report and refreshes", async () => {
    const report = `[main 1234567] ${"ж".repeat(400)}`;
    const backend = tableBackend({ git_commit: () => report, git_overview: () => NEWER });
    const { git, get } = workbench(backend, {
      gitOverview: OVERVIEW,
      commitMessage: "  fix it  ",
    });
    const pending = git.commitStaged();
    expect(get().gitBusy).toBe(true);
    await pending;
    expect(backend.calls).toEqual([
      ["git_commit", { root: "/work/repo", message: "  fix it  " }],
      ["git_overview", { root: "/work/repo" }],
    ]);
    expect(get()).toMatchObject({
      notice: { text: report.slice(0, 350) },
      commitMessage: "",
      gitOverview: NEWER,
      gitBusy: false,
    });
  });

  it("a refused commit shows the error, keeps the message and does not refresh", async () => {
    const text = "Сообщение коммита должно быть от 1 до 180 символов";
    const backend = tableBackend({ git_commit: fail(text), git_overview: () => NEWER });
    const { git, get } = workbench(backend, {
      gitOverview: OVERVIEW,
      commitMessage: "one\ntwo",
    });
    await git.commitStaged();
    expect(get()).toMatchObject({
      gitError: text,
      commitMessage: "one\ntwo",
      gitOverview: OVERVIEW,
      gitBusy: false,
      notice: null,
    });
    expect(backend.calls.map(([name]) => name)).toEqual(["git_commit"]);
  });

  it("a blank message commits nothing", async () => {
    const backend = tableBackend({ git_commit: () => "done" });
    const { git } = workbench(backend, { gitOverview: OVERVIEW, commitMessage: "   " });
    await git.commitStaged();
    expect(backend.calls).toEqual([]);
  });

  it("Git: показать изменения shows the view and diffs all unstaged changes", async () => {
    const backend = tableBackend({ git_diff: () => "all changes" });
    const { git, get } = workbench(backend, { sidebar: false });
    git.showChanges();
    await Promise.resolve();
    expect(get()).toMatchObject({ sidebar: true, sidebarView: "git" });
    expect(backend.calls[0]).toEqual(["git_diff", { root: "/work/repo", staged: false }]);
  });
});

describe("the commit button", () => {
  const staged = OVERVIEW;
  const unstaged: GitOverview = { ...OVERVIEW, files: [OVERVIEW.files[0]] };
  it.each([
    [staged, "fix", false, true],
    [staged, "  fix  ", false, true],
    [staged, "fix", true, false],
    [staged, "   ", false, false],
    [staged, "", false, false],
    [unstaged, "fix", false, false],
    [null, "fix", false, false],
  ])("overview %#, message %j, busy %s: enabled %s", (overview, message, busy, enabled) => {
    expect(
      canCommit({
        gitOverview: overview,
        commitMessage: message,
        gitBusy: busy,
        gitError: "",
        gitDiff: "",
      }),
    ).toBe(enabled);
  });
});

describe("the refresh rule", () => {
  it("reloads when the view turns to Git with a folder open, and for every folder opened", () => {
    const backend = tableBackend({ git_overview: () => OVERVIEW });
    const { store } = workbench(backend, { root: null });
    let refreshes = 0;
    const stop = watchGitView(store, async () => {
      refreshes++;
    });
    const steps: [Partial<WorkbenchState>, number][] = [
      [{ sidebarView: "git" }, 0], // no folder
      [{ root: "/work/one" }, 1],
      [{ sidebar: false }, 1], // not the view or the folder
      [{ root: "/work/two" }, 2], // hidden sidebar still reloads
      [{ gitDiff: "x", notice: null }, 2],
      [{ sidebarView: "files" }, 2],
      [{ root: "/work/three" }, 3], // a folder just opened shows its branch in the status bar
      [{ sidebarView: "git" }, 4],
      [{ root: null }, 4],
    ];
    for (const [change, expected] of steps) {
      store.setState(change);
      expect(refreshes, JSON.stringify(change)).toBe(expected);
    }
    stop();
  });
});
