import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { startGitDaemon, startGitHttp } from "../lib/gitServers.mjs";
import { launchApp, makeTempDir } from "../lib/harness.mjs";

// A day's Git work against real remotes: a bare repository as "origin" over file://, git:// and
// smart HTTP with a password, and a colleague's clone pushing to it.

const git = (cwd, ...args) =>
  execFileSync(
    "git",
    ["-c", "user.name=T", "-c", "user.email=t@example.com", ...args],
    { cwd, encoding: "utf8" },
  );
const row = (file) => `.tree-row[data-path="${file}"]`;
const PASSWORD = "right-horse-battery";

describe("Git for a day's work", () => {
  let app;
  let base;
  let work;
  let colleague;
  let daemon;
  let web;
  const state = (expression) =>
    app.execute(
      `const s = window.__veltrane.getState(); return ${expression};`,
    );
  const editorText = () =>
    app.execute("return window.__veltrane.editor().getModel().getValue()");
  const statusBranch = () =>
    app.execute(
      'return document.querySelector(".status-branch")?.textContent ?? null',
    );
  const open = async (file) => {
    await app.execute(
      'window.__veltrane.setState({ sidebar: true, sidebarView: "files" })',
    );
    await app.click(row(path.join(work, file)));
    await app.waitForEditorReady();
    await app.waitFor(
      `const s = window.__veltrane.getState();
       return s.tabs.find((t) => t.id === s.activeTabId)?.path === ${JSON.stringify(path.join(work, file))};`,
      { what: `${file} in the editor` },
    );
    await app.execute('window.__veltrane.setState({ sidebarView: "git" })');
  };
  const colleagueCommits = (file, text, subject) => {
    git(colleague, "pull", "-q", "--no-rebase", "origin", "main");
    fs.writeFileSync(path.join(colleague, file), text);
    git(colleague, "commit", "-qam", subject);
    git(colleague, "push", "-q", "origin", "HEAD");
  };
  // The branch picker from the Git view's branch button, the name typed at once, its row clicked.
  const pickInPicker = async (name) => {
    await app.click(".git-branch-button");
    await app.typeKeys(name);
    await app.waitFor(
      `return [...document.querySelectorAll(".palette-row .palette-label")]
         .map((e) => e.textContent).includes(${JSON.stringify(name)})`,
      { what: `${name} in the picker` },
    );
    await app.execute(
      `[...document.querySelectorAll(".palette-row")]
         .find((r) => r.querySelector(".palette-label").textContent === arguments[0]).click()`,
      name,
    );
  };
  const remoteIdle = () =>
    app.waitFor("return window.__veltrane.getState().gitRemote === null", {
      what: "the remote operation's end",
    });
  const answer = async (text) => {
    await app.waitFor('return document.querySelector(".git-question-input")', {
      what: "Git's question",
    });
    await app.type(".git-question-input", text);
    await app.execute(
      'document.querySelector(".git-question button[type=submit]").click()',
    );
  };

  before(async () => {
    base = makeTempDir("veltrane-e2e-remote-");
    const origin = path.join(base, "origin.git");
    execFileSync("git", ["init", "-q", "--bare", "-b", "main", origin]);
    colleague = path.join(base, "colleague");
    execFileSync("git", ["clone", "-q", origin, colleague], {
      stdio: "ignore",
    });
    fs.writeFileSync(path.join(colleague, "a.txt"), "one\n");
    fs.writeFileSync(path.join(colleague, "b.txt"), "same\n");
    git(colleague, "add", ".");
    git(colleague, "commit", "-qm", "first");
    git(colleague, "push", "-q", "origin", "main");
    git(colleague, "switch", "-qc", "feature");
    fs.writeFileSync(path.join(colleague, "a.txt"), "feature\n");
    git(colleague, "commit", "-qam", "on feature");
    git(colleague, "push", "-q", "origin", "feature");
    git(colleague, "switch", "-q", "main");
    work = path.join(base, "work");
    execFileSync("git", ["clone", "-q", `file://${origin}`, work], {
      stdio: "ignore",
    });
    git(work, "config", "pull.rebase", "false");
    git(work, "config", "user.name", "Me");
    git(work, "config", "user.email", "me@example.com");
    daemon = await startGitDaemon(base);
    web = await startGitHttp(base, { user: "me", password: PASSWORD });

    app = await launchApp();
    fs.writeFileSync(
      path.join(app.dataDir, "automation-dialog-replies.json"),
      JSON.stringify([work]),
    );
    await app.waitFor('return document.querySelector(".open-folder-button")', {
      what: "the explorer",
    });
    await app.click(".open-folder-button");
    await app.waitFor(
      `return document.querySelector('${row(path.join(work, "a.txt"))}')`,
      {
        what: "the tree of the clone",
      },
    );
  });
  after(async () => {
    await app?.close();
    daemon?.stop();
    await web?.stop();
  });

  test("the status bar shows the branch and its counts; the picker switches to a remote branch", async () => {
    await app.waitFor(
      'return document.querySelector(".status-branch")?.textContent === "main00"',
      { what: "main with nothing to push or pull" },
    );
    await open("a.txt");
    await app.execute(
      'window.__veltrane.setState({ sidebar: true, sidebarView: "git" })',
    );
    // Typed at once after the click, as a person does.
    await app.click(".status-branch");
    await app.typeKeys("feat");
    await app.waitFor(
      `return [...document.querySelectorAll(".palette-row .palette-label")]
         .map((e) => e.textContent).includes("origin/feature")`,
      { what: "the remote branch in the picker" },
    );
    await app.screenshot("git-branch-picker");
    await app.execute(
      `[...document.querySelectorAll(".palette-row")]
         .find((r) => r.querySelector(".palette-label").textContent === "origin/feature").click()`,
    );
    await app.waitFor(
      'return document.querySelector(".status-branch")?.textContent === "feature00"',
      {
        what: "feature, tracking origin/feature",
      },
    );
    assert.equal(
      git(work, "rev-parse", "--abbrev-ref", "@{upstream}").trim(),
      "origin/feature",
    );
    // The open document follows the switch.
    await app.waitFor(
      'return window.__veltrane.editor().getModel().getValue() === "feature\\n"',
      {
        what: "a.txt as it is on feature",
      },
    );
  });

  test("switching over local changes offers stash and switch, and popping brings them back", async () => {
    fs.writeFileSync(path.join(work, "a.txt"), "my own work\n");
    await pickInPicker("main");
    await app.waitFor('return document.querySelector(".git-choice")', {
      what: "the refusal",
    });
    assert.match(await app.text(".git-choice-detail"), /would be overwritten/);
    assert.equal(
      fs.readFileSync(path.join(work, "a.txt"), "utf8"),
      "my own work\n",
    );
    await app.screenshot("git-switch-refusal");
    await app.setWindowRect({ width: 860, height: 640 });
    await app.screenshot("git-switch-refusal-860");
    await app.setWindowRect({ width: 1320, height: 820 });
    await app.click(".git-choice-buttons button"); // stash and switch
    await app.waitFor(
      'return document.querySelector(".status-branch")?.textContent.startsWith("main")',
      {
        what: "main after stashing",
      },
    );
    assert.equal(fs.readFileSync(path.join(work, "a.txt"), "utf8"), "one\n");

    await pickInPicker("feature");
    await app.waitFor(
      'return document.querySelector(".status-branch")?.textContent.startsWith("feature")',
    );
    await app.click(".git-stashes-toggle");
    await app.waitFor(
      'return document.querySelectorAll(".git-stash").length === 1',
      {
        what: "the stash in the list",
      },
    );
    await app.screenshot("git-stashes");
    await app.execute(
      'document.querySelector(".git-stash-actions button:nth-of-type(2)").click()',
    );
    await app.waitFor(
      'return document.querySelectorAll(".git-stash").length === 0',
      {
        what: "the stash popped",
      },
    );
    assert.equal(
      fs.readFileSync(path.join(work, "a.txt"), "utf8"),
      "my own work\n",
    );
    git(work, "checkout", "--", "a.txt");
    git(work, "switch", "-q", "main");
    await app.execute("window.__veltrane.actions.git.refreshGit()");
    await app.waitFor(
      'return document.querySelector(".status-branch")?.textContent === "main00"',
    );
  });

  test("push, pull into an open document, the counts, and a rejected push offering a pull", async () => {
    fs.writeFileSync(path.join(work, "mine.txt"), "mine\n");
    git(work, "add", "mine.txt");
    git(work, "commit", "-qm", "mine");
    await app.execute("window.__veltrane.actions.git.refreshGit()");
    await app.waitFor(
      'return document.querySelector(".status-branch")?.textContent === "main10"',
      {
        what: "one commit to push",
      },
    );
    await app.click(".git-remote-buttons button:nth-of-type(3)"); // push
    await remoteIdle();
    await app.waitFor(
      'return document.querySelector(".status-branch")?.textContent === "main00"',
    );
    assert.equal(
      git(colleague, "ls-remote", "origin", "main").slice(0, 40),
      git(work, "rev-parse", "HEAD").trim(),
    );

    await open("a.txt");
    git(colleague, "pull", "-q", "origin", "main");
    colleagueCommits("a.txt", "colleague's line\n", "from a colleague");
    await app.execute("window.__veltrane.actions.gitRemote.fetch()");
    await remoteIdle();
    await app.waitFor(
      'return document.querySelector(".status-branch")?.textContent === "main01"',
      {
        what: "one commit to pull",
      },
    );
    await app.execute("window.__veltrane.actions.gitRemote.pull()");
    await remoteIdle();
    await app.waitFor(
      `return window.__veltrane.editor().getModel().getValue() === "colleague's line\\n"`,
      {
        what: "the pulled text in the open document",
      },
    );

    colleagueCommits("b.txt", "theirs\n", "colleague again");
    fs.writeFileSync(path.join(work, "mine.txt"), "mine 2\n");
    git(work, "commit", "-qam", "mine again");
    await app.execute("window.__veltrane.actions.gitRemote.push()");
    await remoteIdle();
    await app.waitFor(
      "return window.__veltrane.getState().gitPushRejected === true",
      {
        what: "the rejected push",
      },
    );
    assert.match(await state("s.gitError"), /rejected/);
    await app.screenshot("git-push-rejected");
    // The offered pull, then the push goes through.
    await app.execute(
      'document.querySelector(".git-choice-buttons button").click()',
    );
    await remoteIdle();
    await app.execute("window.__veltrane.actions.gitRemote.push()");
    await remoteIdle();
    assert.equal(await state("s.gitError"), "");
    await app.waitFor(
      'return document.querySelector(".status-branch")?.textContent === "main00"',
    );
  });

  test("git:// through git daemon, a remote that refuses the connection", async () => {
    git(work, "remote", "set-url", "origin", daemon.url("origin.git"));
    colleagueCommits("b.txt", "over git://\n", "for the daemon");
    await app.execute("window.__veltrane.actions.gitRemote.fetch()");
    await remoteIdle();
    assert.equal(await state("s.gitError"), "");
    await app.waitFor(
      'return document.querySelector(".status-branch")?.textContent === "main01"',
    );
    await app.execute("window.__veltrane.actions.gitRemote.pull()");
    await remoteIdle();
    fs.writeFileSync(path.join(work, "mine.txt"), "mine 3\n");
    git(work, "commit", "-qam", "over the daemon");
    await app.execute("window.__veltrane.actions.gitRemote.push()");
    await remoteIdle();
    assert.equal(await state("s.gitError"), "");
    assert.equal(
      git(colleague, "ls-remote", "origin", "main").slice(0, 40),
      git(work, "rev-parse", "HEAD").trim(),
    );

    git(work, "remote", "set-url", "origin", "git://127.0.0.1:1/nothing.git");
    await app.execute("window.__veltrane.actions.gitRemote.fetch()");
    await remoteIdle();
    assert.match(await state("s.gitError"), /Connection refused/);

    // A remote that takes the connection and never answers: Stop ends the wait.
    const silent = net.createServer((socket) => socket.unref());
    await new Promise((resolve) => silent.listen(0, "127.0.0.1", resolve));
    // Whatever happens below, the test's process is not kept alive by this server.
    silent.unref();
    git(
      work,
      "remote",
      "set-url",
      "origin",
      `git://127.0.0.1:${silent.address().port}/x.git`,
    );
    await app.click(".git-remote-buttons button:nth-of-type(1)"); // fetch
    await app.waitFor('return document.querySelector(".git-progress button")', {
      what: "the running fetch with its Stop",
    });
    await app.click(".git-progress button");
    await remoteIdle();
    assert.equal(git(work, "status", "--porcelain"), "");
    silent.close();
  });

  test("smart HTTP asks for a user name and password in the page; a wrong one is refused", async () => {
    git(work, "remote", "set-url", "origin", web.url("origin.git"));
    fs.writeFileSync(path.join(work, "mine.txt"), "mine 4\n");
    git(work, "commit", "-qam", "over http");
    await app.execute("window.__veltrane.actions.gitRemote.push()");
    await answer("me");
    await app.waitFor(
      'return document.querySelector(".git-question-input")?.type === "password"',
      { what: "the password box" },
    );
    await app.screenshot("git-password");
    await answer("wrong");
    await remoteIdle();
    assert.match(await state("s.gitError"), /Authentication failed|401/);

    await app.execute("window.__veltrane.actions.gitRemote.push()");
    await answer("me");
    await answer(PASSWORD);
    await remoteIdle();
    assert.equal(await state("s.gitError"), "");
    assert.equal(
      git(colleague, "ls-remote", "origin", "main").slice(0, 40),
      git(work, "rev-parse", "HEAD").trim(),
    );
    assert.ok(web.attempts.includes(`me:${PASSWORD}`));

    // Nothing of the password is kept or logged.
    const kept = [];
    const look = (folder) => {
      for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
        const file = path.join(folder, entry.name);
        if (entry.isDirectory()) look(file);
        else if (entry.isFile() && fs.readFileSync(file).includes(PASSWORD))
          kept.push(file);
      }
    };
    look(app.dataDir);
    look(work);
    assert.deepEqual(kept, []);
    assert.ok(!app.output.text.includes(PASSWORD));
  });

  test("the current line's author at its end, and every line's on demand", async () => {
    await open("a.txt");
    await app.execute(
      "const e = window.__veltrane.editor(); e.setPosition({ lineNumber: 1, column: 1 }); e.focus();",
    );
    await app.waitFor(
      `return [...document.querySelectorAll(".git-blame-line")].some((e) =>
         /T,\\s.*·\\sfrom\\sa\\scolleague/.test(e.textContent))`,
      { what: "the line's author and summary at its end" },
    );
    await app.screenshot("git-blame-line");
    // Typing takes the words away: they would name the wrong line.
    await app.typeKeys("x");
    await app.waitFor(
      'return document.querySelector(".git-blame-line") === null',
      {
        what: "no words while edited",
      },
    );
    await app.execute(
      "window.__veltrane.editor().trigger('test', 'undo', null)",
    );
    await app.execute("window.__veltrane.actions.gitWork.toggleBlameFile()");
    await app.waitFor(
      'return document.querySelectorAll(".git-blame-column").length >= 1',
      {
        what: "the whole file's blame",
      },
    );
    assert.match(await app.text(".git-blame-column"), /^[0-9a-f]{7}\sT\s/);
    await app.screenshot("git-blame-file");
    await app.execute("window.__veltrane.actions.gitWork.toggleBlameFile()");
  });

  test("bad branch names and a repository mid-merge: Git's words, nothing lost", async () => {
    await app.execute(
      "window.__veltrane.actions.gitWork.createBranch('bad name', null)",
    );
    await app.waitFor(
      'return window.__veltrane.getState().gitError.includes("bad name")',
    );
    assert.equal(git(work, "branch", "--list", "bad*").trim(), "");

    git(work, "switch", "-qc", "side");
    fs.writeFileSync(path.join(work, "a.txt"), "side\n");
    git(work, "commit", "-qam", "side");
    git(work, "switch", "-q", "main");
    fs.writeFileSync(path.join(work, "a.txt"), "main side\n");
    git(work, "commit", "-qam", "main side");
    try {
      git(work, "merge", "side");
    } catch {
      // The conflict is the point.
    }
    const conflicted = fs.readFileSync(path.join(work, "a.txt"), "utf8");
    await app.execute(
      `window.__veltrane.actions.gitWork.pickBranch({ name: "feature", remote: false, current: false,
         upstream: "", commit: "", date: 0, subject: "" })`,
    );
    await app.waitFor(
      "return /resolve|merge|index/i.test(window.__veltrane.getState().gitError)",
      {
        what: "Git's refusal mid-merge",
      },
    );
    assert.equal(fs.readFileSync(path.join(work, "a.txt"), "utf8"), conflicted);
    assert.equal(git(work, "branch", "--show-current").trim(), "main");
  });

  test("a file's history: a commit's diff, and the file as it was, read-only", async () => {
    await open("a.txt");
    await app.execute(
      `window.__veltrane.actions.gitWork.showHistory(${JSON.stringify(path.join(work, "a.txt"))})`,
    );
    await app.waitFor(
      'return document.querySelectorAll(".git-commit-entry").length >= 2',
      {
        what: "the file's commits",
      },
    );
    const subjects = await app.execute(
      'return [...document.querySelectorAll(".git-commit-subject")].map((e) => e.textContent)',
    );
    assert.equal(subjects.at(-1), "first");
    await app.click(".git-commit-entry:last-child .git-commit-open");
    await app.waitFor(
      'return document.querySelector(".git-diff")?.textContent.includes("+one")',
      {
        what: "the first commit's diff",
      },
    );
    await app.screenshot("git-history");
    await app.click(".git-commit-entry:last-child .git-commit-file");
    await app.waitFor(
      `const s = window.__veltrane.getState();
       const doc = s.tabs.find((t) => t.id === s.activeTabId);
       return doc?.readOnly === true && doc.name.startsWith("a.txt @ ") && doc.value === "one\\n";`,
      { what: "a.txt as it was, read-only" },
    );
    await app.waitForEditorReady();
    await app.typeKeys("typed");
    assert.equal(await editorText(), "one\n");
  });
});
