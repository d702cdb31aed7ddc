import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { Key, launchApp, makeTempDir } from "../lib/harness.mjs";

const git = (cwd, ...args) =>
  execFileSync("git", args, { cwd, encoding: "utf8" });

// A repository with one commit, a changed file, a file with markup in its name and a large change.
function makeRepository() {
  const repo = makeTempDir("veltrane-e2e-git-");
  git(repo, "init", "-q", "-b", "main");
  git(repo, "config", "user.name", "E2E");
  git(repo, "config", "user.email", "e2e@example.invalid");
  fs.writeFileSync(path.join(repo, "a.txt"), "one\ntwo\n");
  fs.writeFileSync(path.join(repo, "big.txt"), "line\n");
  git(repo, "add", ".");
  git(repo, "commit", "-q", "-m", "first commit");
  fs.writeFileSync(path.join(repo, "a.txt"), "one\nTWO\nthree\n");
  fs.writeFileSync(
    path.join(repo, "<b>x<b>.txt"),
    "<script>window.__pwned = 1</script>\n",
  );
  const wide = "x".repeat(400);
  fs.writeFileSync(
    path.join(repo, "big.txt"),
    Array.from({ length: 400 }, () => wide).join("\n"),
  );
  return repo;
}

const state = (app, expression) =>
  app.execute(`const s = window.__veltrane.getState(); return ${expression};`);

describe("the Git view", () => {
  let app;
  let repo;
  before(async () => {
    repo = makeRepository();
    app = await launchApp();
  });
  after(async () => {
    await app?.close();
  });

  test("loads on switching to it and lists the changes with their status kept as text", async () => {
    await app.execute(
      "window.__veltrane.setState({ root: arguments[0] })",
      repo,
    );
    // A folder just opened shows its branch in the status bar, whichever view is chosen.
    await app.waitFor(
      'return document.querySelector(".status-branch")?.textContent === "main"',
      { what: "the branch in the status bar" },
    );
    await app.execute(
      'window.__veltrane.setState({ sidebar: true, sidebarView: "git" })',
    );
    await app.waitFor(
      'return document.querySelectorAll(".git-file").length === 3',
      {
        timeout: 15000,
        what: "three changed files",
      },
    );
    assert.equal(
      await app.execute(
        'return document.querySelector(".git-branch").textContent',
      ),
      " Git · main",
    );
    assert.equal(await app.text(".git-count"), "Изменений: 3");
    const rows =
      await app.execute(`return [...document.querySelectorAll(".git-file")].map((row) => [
      row.querySelector(".git-status").textContent, row.querySelector(".git-path").textContent,
      row.querySelector(".git-toggle").textContent])`);
    assert.deepEqual(
      rows.sort((a, b) => a[1].localeCompare(b[1])),
      [
        ["??", "<b>x<b>.txt", "+"],
        [" M", "a.txt", "+"],
        [" M", "big.txt", "+"],
      ].sort((a, b) => a[1].localeCompare(b[1])),
    );
    assert.equal(
      await app.execute(
        'return document.querySelector(".git-panel b, .git-panel script")',
      ),
      null,
    );
    assert.equal(await app.execute("return window.__pwned ?? null"), null);
    assert.match(await app.text(".git-log"), /first commit/);
  });

  test("a path shows its diff as plain text; the largest diff stays in its scrolling box", async () => {
    await app.click('.git-file[data-path="a.txt"] .git-path');
    await app.waitFor(
      'return document.querySelector(".git-diff")?.textContent.includes("+TWO")',
      {
        what: "the diff of a.txt",
      },
    );
    assert.match(await app.text(".git-diff"), /-two\n\+TWO\n\+three/);
    await app.screenshot("git-view-diff-1320");
    await app.setWindowRect({ width: 860, height: 820 });
    await app.screenshot("git-view-diff-860");
    await app.setWindowRect({ width: 1320, height: 820 });

    await app.click('.git-file[data-path="big.txt"] .git-path');
    const box = await app.waitFor(
      `const box = document.querySelector(".git-diff");
       return box.textContent.length > 100000 && [box.textContent.length, box.clientHeight,
         box.scrollHeight, box.clientWidth, box.scrollWidth];`,
      { what: "the large diff" },
    );
    const [length, height, scrollHeight, width, scrollWidth] = box;
    assert.ok(length <= 120000, `diff length ${length}`);
    assert.ok(
      height <= 260 && scrollHeight > height && scrollWidth > width,
      JSON.stringify(box),
    );
    // The page still answers at once after drawing it.
    await app.click('.git-file[data-path="a.txt"] .git-path');
    await app.waitFor(
      'return document.querySelector(".git-diff").textContent.includes("+TWO")',
    );
  });

  test("+ stages a file, which then shows − and its staged status; a commit adds a log line", async () => {
    await app.click('.git-file[data-path="a.txt"] .git-toggle');
    await app.waitFor(
      `const row = document.querySelector('.git-file[data-path="a.txt"]');
       return row && row.querySelector(".git-toggle").textContent === "\u2212" &&
              row.querySelector(".git-status").textContent === "M " && !row.querySelector(".git-toggle").disabled;`,
      { what: "a.txt staged" },
    );
    assert.equal(
      await app.execute(
        `return document.querySelector('.git-file[data-path="a.txt"] .git-toggle').getAttribute("aria-label")`,
      ),
      "Убрать из индекса",
    );
    assert.equal(git(repo, "diff", "--cached", "--name-only").trim(), "a.txt");

    await app.type(".git-message", "Change a");
    await app.click(".git-commit");
    await app.waitFor(
      'return document.querySelector(".git-log li")?.textContent.includes("Change a")',
      {
        what: "the new log line",
      },
    );
    const notice = await app.text(".notice-text");
    assert.match(notice, /Change a/);
    assert.equal(await state(app, "s.commitMessage"), "");
    assert.equal(git(repo, "log", "-1", "--pretty=%s").trim(), "Change a");
    assert.equal(
      await app.execute(
        'return document.querySelector(".git-file[data-path=\\"a.txt\\"]")',
      ),
      null,
    );
  });

  test("a message with a line break is refused by the back end and kept", async () => {
    await app.click('.git-file[data-path="big.txt"] .git-toggle');
    await app.waitFor(
      `return document.querySelector('.git-file[data-path="big.txt"] .git-status')?.textContent === "M "`,
    );
    await app.click(".git-message");
    await app.typeKeys("one");
    await app.press([Key.Enter]);
    await app.typeKeys("two");
    assert.equal(await state(app, "s.commitMessage"), "one\ntwo");
    await app.click(".git-commit");
    await app.waitFor('return document.querySelector(".git-error")', {
      what: "the error box",
    });
    assert.equal(
      await app.text(".git-error"),
      "Сообщение коммита должно быть от 1 до 180 символов",
    );
    assert.equal(await state(app, "s.commitMessage"), "one\ntwo");
    assert.equal(
      await app.execute('return document.querySelector(".git-message").value'),
      "one\ntwo",
    );
    assert.equal(git(repo, "rev-list", "--count", "HEAD").trim(), "2");
  });

  test("a folder of new files is one row; its files show on demand and + stages it whole", async () => {
    fs.mkdirSync(path.join(repo, ".cache", "index"), { recursive: true });
    for (let i = 0; i < 90; i++) {
      fs.writeFileSync(path.join(repo, ".cache", "index", `f${i}.idx`), "x\n");
    }
    await app.click(".git-refresh");
    const folder = '.git-folder[data-path=".cache/"]';
    await app.waitFor(`return document.querySelector('${folder}')`, {
      what: "the new folder's row",
    });
    assert.deepEqual(
      await app.execute(
        'return [...document.querySelectorAll(".git-files > .git-file")].map((row) => row.dataset.path).sort()',
      ),
      ["<b>x<b>.txt", "big.txt"],
      "the other changes keep their rows",
    );
    assert.equal(await app.text(`${folder} .git-folder-count`), "90");
    assert.equal(
      await app.execute(
        `return document.querySelector('${folder} .git-folder-count').title`,
      ),
      "новых файлов: 90",
    );
    assert.equal(
      await app.execute(
        `return document.querySelectorAll('${folder} .git-folder-files .git-file').length`,
      ),
      0,
    );
    await app.click(`${folder} .git-folder-toggle`);
    assert.equal(
      await app.execute(
        `return document.querySelectorAll('${folder} .git-folder-files .git-file').length`,
      ),
      90,
    );
    await app.setWindowRect({ width: 860, height: 640 });
    await app.screenshot("git-view-new-folder-860");
    await app.setWindowRect({ width: 1320, height: 820 });
    await app.click(`${folder} > .git-file .git-toggle`);
    await app.waitFor(`return document.querySelector('${folder}') === null`, {
      what: "the folder staged",
    });
    assert.equal(
      git(repo, "diff", "--cached", "--name-only", "--", ".cache")
        .split("\n")
        .filter(Boolean).length,
      90,
    );
    git(repo, "reset", "-q", "--", ".cache");
  });

  test("a folder that is not a repository shows the back end's error and no list", async () => {
    const plain = makeTempDir("veltrane-e2e-plain-");
    const expected = await app.invoke("git_overview", { root: plain });
    assert.equal(expected.ok, false);
    await app.execute(
      "window.__veltrane.setState({ root: arguments[0] })",
      plain,
    );
    await app.waitFor(
      `return document.querySelector(".git-error")?.textContent === arguments[0]`.replace(
        "arguments[0]",
        JSON.stringify(expected.error),
      ),
      { what: "the repository error" },
    );
    assert.equal(
      await app.execute(
        'return document.querySelector(".git-files, .git-count, .git-message")',
      ),
      null,
    );
    assert.equal(
      await app.execute(
        'return document.querySelector(".git-branch").textContent',
      ),
      " Git · нет ветки",
    );
    // The diff and the commit box keep what they held.
    assert.equal(await state(app, "s.commitMessage"), "one\ntwo");
    assert.notEqual(await state(app, "s.gitDiff"), "");
  });
});
