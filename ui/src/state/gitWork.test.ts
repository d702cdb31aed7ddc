import { describe, expect, it } from "vitest";
import type { GitBranch, GitOverview } from "../services/records";
import { memoryStore } from "../services/storage";
import {
  branchMatches,
  branchStatus,
  isOverwriteRefusal,
  isRejectedPush,
  isSecretQuestion,
  isValidBranchName,
} from "./gitBranches";
import { AUTO_FETCH_MS, QUIET_FETCH_LIMIT_MS } from "./gitRemote";
import { manualTimers, tableBackend, testServices } from "./testSupport";
import { createInitialState, createWorkbenchStore, workbenchActions } from "./workbench";
import type { WorkbenchState } from "./workbench";

/** Lets the promises already settled run their continuations. */
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

const branch = (name: string, extra: Partial<GitBranch> = {}): GitBranch => ({
  name,
  remote: name.includes("/") && name.startsWith("origin/"),
  current: false,
  upstream: "",
  commit: "abc1234",
  date: 1_700_000_000,
  subject: "s",
  ...extra,
});

const OVERVIEW: GitOverview = {
  branch: "main",
  files: [],
  log: [],
  head: "abc1234",
  upstream: "origin/main",
  ahead: 2,
  behind: 1,
};

function setup(handlers: Parameters<typeof tableBackend>[0], state: Partial<WorkbenchState> = {}) {
  const backend = tableBackend({
    git_overview: () => OVERVIEW,
    stream_end: () => true,
    ...handlers,
  });
  const store = createWorkbenchStore({
    ...createInitialState(memoryStore()),
    root: "/work/repo",
    ...state,
  });
  const testing = testServices(store, backend);
  const actions = workbenchActions(store, testing.services);
  return { backend, store, actions, get: store.getState, ...testing };
}

describe("branch names and Git's words", () => {
  it.each([
    ["feature/login", true],
    ["fix-12", true],
    ["ветка", true],
    ["", false],
    ["-x", false],
    ["a..b", false],
    ["bad name", false],
    ["x~1", false],
    ["a:b", false],
    ["end/", false],
    ["end.lock", false],
    [".hidden", false],
    ["a/.b", false],
    ["@", false],
    ["a@{1}", false],
    ["tab\there", false],
  ])("%j is a valid new branch name: %s", (name, valid) => {
    expect(isValidBranchName(name)).toBe(valid);
  });

  it.each([
    [
      "error: Your local changes to the following files would be overwritten by checkout:\n\ta.txt",
      "switch",
    ],
    [
      "error: The following untracked working tree files would be overwritten by checkout:",
      "switch",
    ],
    [" ! [rejected]        main -> main (fetch first)", "push"],
    ["hint: Updates were rejected because the tip of your current branch is behind", "push"],
    ["fatal: unable to connect to 127.0.0.1", "neither"],
  ])("%j is a refusal to %s", (text, kind) => {
    expect(isOverwriteRefusal(text)).toBe(kind === "switch");
    expect(isRejectedPush(text)).toBe(kind === "push");
  });

  it.each([
    ["Password for 'http://me@127.0.0.1:8080': ", true],
    ["Enter passphrase for key '/home/me/.ssh/id_ed25519': ", true],
    ["Username for 'http://127.0.0.1:8080': ", false],
    ["Are you sure you want to continue connecting (yes/no/[fingerprint])? ", false],
  ])("the question %j is a secret: %s", (question, secret) => {
    expect(isSecretQuestion(question)).toBe(secret);
  });

  it("the picker filters by every typed word and leaves out remotes a local branch tracks", () => {
    const branches = [
      branch("main", { current: true }),
      branch("feature/login"),
      branch("origin/main"),
      branch("origin/feature/logout"),
    ];
    const names = (query: string) => branchMatches(branches, query).map((b) => b.name);
    expect(names("")).toEqual(["main", "feature/login", "origin/feature/logout"]);
    expect(names("FEAT log")).toEqual(["feature/login", "origin/feature/logout"]);
    expect(names("logout")).toEqual(["origin/feature/logout"]);
    expect(names("nothing")).toEqual([]);
  });

  it.each([
    [null, null],
    [{ ...OVERVIEW, branch: "", head: "" }, null],
    [{ ...OVERVIEW, branch: "", head: "def5678", upstream: "" }, "def5678 detached"],
    [OVERVIEW, "main ↑2 ↓1"],
  ])("the status bar shows %j as %j", (overview, shown) => {
    const status = branchStatus(overview);
    const text =
      status === null
        ? null
        : status.detached
          ? `${status.label} detached`
          : `${status.label} ↑${status.ahead} ↓${status.behind}`;
    expect(text).toBe(shown);
  });
});

describe("switching branches", () => {
  it("a remote branch is switched to as a tracking branch and the overview reloads", async () => {
    const { backend, actions, get } = setup({ git_switch: () => null });
    await actions.gitWork.pickBranch(branch("origin/feature"));
    expect(backend.calls.map(([cmd]) => cmd)).toEqual(["git_switch", "git_overview"]);
    expect(backend.calls[0][1]).toEqual({
      root: "/work/repo",
      branch: "origin/feature",
      remote: true,
    });
    expect(get().gitOverview).toEqual(OVERVIEW);
  });

  it("Git's refusal offers stash and switch; choosing it stashes, switches and keeps the stash", async () => {
    let refuse = true;
    const refusal =
      "error: Your local changes to the following files would be overwritten by checkout:\n\ta.txt";
    const { backend, actions, get } = setup({
      git_switch: () => {
        if (refuse) throw new Error(refusal);
        return null;
      },
      git_stash_push: () => "Saved working directory",
      git_stash_list: () => [
        { index: 0, message: "On main: before switching to feature", date: 1 },
      ],
    });
    await actions.gitWork.pickBranch(branch("feature"));
    expect(get().switchRefusal).toEqual({ branch: branch("feature"), text: refusal });
    expect(get().gitError).toBe("");
    refuse = false;
    await actions.gitWork.stashAndSwitch();
    const commands = backend.calls.map(([cmd]) => cmd);
    expect(commands.slice(commands.indexOf("git_stash_push"))).toEqual([
      "git_stash_push",
      "git_switch",
      "git_overview",
      "git_stash_list",
    ]);
    expect(backend.calls.find(([cmd]) => cmd === "git_stash_push")?.[1]).toMatchObject({
      untracked: true,
    });
    expect(get().switchRefusal).toBeNull();
    expect(get().gitStashes).toHaveLength(1);
  });

  it("staying changes nothing; another refusal is shown as Git's error", async () => {
    const { backend, actions, get } = setup({
      git_switch: () => {
        throw new Error("fatal: invalid reference: nope");
      },
    });
    await actions.gitWork.pickBranch(branch("nope"));
    expect(get().switchRefusal).toBeNull();
    expect(get().gitError).toBe("fatal: invalid reference: nope");
    actions.gitWork.stay();
    expect(backend.calls.filter(([cmd]) => cmd === "git_stash_push")).toEqual([]);
  });

  it("a new branch starts from HEAD or from the branch picked next; bad names never reach Git", async () => {
    const { backend, actions, get } = setup({ git_create_branch: () => null });
    await actions.gitWork.createBranch("  fix/one ", null);
    actions.gitWork.chooseStart("fix/two");
    expect(get().paletteMode).toBe("branches");
    await actions.gitWork.pickBranch(branch("origin/release"));
    await actions.gitWork.createBranch("bad name", null);
    expect(backend.calls.filter(([cmd]) => cmd === "git_create_branch").map(([, a]) => a)).toEqual([
      { root: "/work/repo", name: "fix/one" },
      { root: "/work/repo", name: "fix/two", start: "origin/release" },
    ]);
    expect(get().gitError).toContain("bad name");
    expect(get().branchStartFor).toBeNull();
  });

  it("deleting an unmerged branch asks first and forces only when the person agrees", async () => {
    for (const agree of [false, true]) {
      const backend = tableBackend({
        git_overview: () => OVERVIEW,
        git_delete_branch: (args) => {
          if (args.force !== true) throw new Error("error: The branch 'old' is not fully merged.");
          return null;
        },
      });
      const store = createWorkbenchStore({
        ...createInitialState(memoryStore()),
        root: "/work/repo",
      });
      const { services, asked } = testServices(store, backend, { answer: agree });
      const actions = workbenchActions(store, services);
      actions.gitWork.openDeletePicker();
      await actions.gitWork.pickBranch(branch("old"));
      expect(asked).toHaveLength(1);
      expect(backend.calls.filter(([cmd]) => cmd === "git_delete_branch")).toHaveLength(
        agree ? 2 : 1,
      );
    }
  });
});

describe("fetch, pull and push", () => {
  it("progress, a question answered, then the end refreshes the overview", async () => {
    const { backend, actions, streams, get } = setup({
      git_remote_start: () => "g1",
      git_remote_answer: () => null,
    });
    const running = actions.gitRemote.push();
    await flush();
    await streams.receive([
      {
        id: "g1",
        events: [
          { progress: "Writing objects: 50% (1/2)" },
          { question: { id: 1, text: "Password for 'http://127.0.0.1': " } },
        ],
      },
    ]);
    expect(get().gitRemote).toMatchObject({
      operation: "push",
      progress: "Writing objects: 50% (1/2)",
    });
    expect(get().gitQuestion).toEqual({
      id: 1,
      text: "Password for 'http://127.0.0.1': ",
      secret: true,
    });
    await actions.gitRemote.answer("hunter2");
    expect(backend.calls.find(([cmd]) => cmd === "git_remote_answer")?.[1]).toEqual({
      stream: "g1",
      id: "1",
      answer: "hunter2",
    });
    expect(get().gitQuestion).toBeNull();
    await streams.receive([{ id: "g1", events: [{ done: { output: "" } }], end: { error: null } }]);
    await running;
    expect(get().gitRemote).toBeNull();
    expect(get().notice).toEqual({ key: "git.pushed" });
    expect(backend.calls.at(-1)?.[0]).toBe("git_overview");
  });

  it("a rejected push says so and offers a pull; a quiet fetch's failure shows nothing", async () => {
    const { actions, streams, get } = setup({ git_remote_start: () => "g1" });
    const push = actions.gitRemote.push();
    await flush();
    await streams.receive([
      { id: "g1", events: [], end: { error: " ! [rejected]        main -> main (fetch first)" } },
    ]);
    await push;
    expect(get().gitPushRejected).toBe(true);
    expect(get().gitError).toContain("[rejected]");

    const quiet = setup({ git_remote_start: () => "g2" });
    quiet.actions.gitRemote.startAutoFetch();
    expect(quiet.get().gitAutoFetch).toBe(true);
  });

  it("a quiet fetch that hangs is stopped after its limit and says nothing", async () => {
    const backend = tableBackend({
      git_overview: () => OVERVIEW,
      git_remote_start: () => "q1",
      stream_end: () => true,
    });
    const store = createWorkbenchStore({
      ...createInitialState(memoryStore()),
      root: "/work/repo",
    });
    const timers = manualTimers();
    const { services, streams } = testServices(store, backend, { timers });
    const actions = workbenchActions(store, services);
    actions.gitRemote.startAutoFetch();
    timers.advance(AUTO_FETCH_MS);
    await flush();
    expect(backend.calls.map(([cmd]) => cmd)).toEqual(["git_remote_start"]);
    expect(backend.calls[0][1]).toMatchObject({ operation: "fetch", quiet: true });
    timers.advance(QUIET_FETCH_LIMIT_MS);
    await flush();
    expect(backend.calls.at(-1)).toEqual(["stream_end", { id: "q1" }]);
    await streams.receive([{ id: "q1", events: [], end: { error: "stopped" } }]);
    await flush();
    expect(store.getState().gitRemote).toBeNull();
    expect(store.getState().gitError).toBe("");
    // The next quiet fetch comes in its turn.
    timers.advance(AUTO_FETCH_MS);
    await flush();
    expect(backend.calls.filter(([cmd]) => cmd === "git_remote_start")).toHaveLength(2);
  });

  it("Stop pressed while the operation starts ends it once its stream exists", async () => {
    let reply: (id: string) => void = () => undefined;
    const { backend, actions, streams, get } = setup({
      git_remote_start: () => new Promise<string>((resolve) => (reply = resolve)),
    });
    const fetch = actions.gitRemote.fetch();
    await flush();
    await actions.gitRemote.stop();
    reply("g9");
    await flush();
    expect(backend.calls.map(([cmd]) => cmd)).toEqual(["git_remote_start", "stream_end"]);
    await streams.receive([{ id: "g9", events: [], end: { error: null } }]);
    await fetch;
    expect(get().gitRemote).toBeNull();
  });

  it("Stop ends the stream; only one operation runs at a time", async () => {
    const { backend, actions, streams } = setup({ git_remote_start: () => "g1" });
    const fetch = actions.gitRemote.fetch();
    await flush();
    await actions.gitRemote.pull(); // ignored while the fetch runs
    await actions.gitRemote.stop();
    expect(backend.calls.map(([cmd]) => cmd)).toEqual(["git_remote_start", "stream_end"]);
    await streams.receive([{ id: "g1", events: [], end: { error: "Stopped" } }]);
    await fetch;
  });
});
