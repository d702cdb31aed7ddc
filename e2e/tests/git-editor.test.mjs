import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { Key, launchApp, makeTempDir } from "../lib/harness.mjs";

const F3 = "\uE033";

const git = (cwd, ...args) =>
  execFileSync("git", args, { cwd, encoding: "utf8" });

function makeRepository(commit = true) {
  const repo = makeTempDir("veltrane-e2e-marks-");
  git(repo, "init", "-q", "-b", "main");
  git(repo, "config", "user.name", "E2E Author");
  git(repo, "config", "user.email", "e2e@example.invalid");
  if (!commit) return repo;
  fs.writeFileSync(
    path.join(repo, "f.txt"),
    Array.from({ length: 12 }, (_, index) => `${index + 1}`).join("\n") + "\n",
  );
  fs.writeFileSync(path.join(repo, ".gitignore"), "ignored.txt\n");
  git(repo, "add", ".");
  git(repo, "commit", "-q", "-m", "first commit");
  fs.writeFileSync(path.join(repo, "untracked.txt"), "u\n");
  fs.writeFileSync(path.join(repo, "ignored.txt"), "i\n");
  return repo;
}

// The change marks of the shown editor once they are up to date with its text:
// [kind, first line, last line].
const MARKS = `
  const editor = window.__veltrane.editor();
  if (editor === null) return null;
  const model = editor.getModel();
  if (document.documentElement.dataset.gitMarks !== String(model.getVersionId())) return null;
  return model.getAllDecorations()
    .filter((d) => (d.options.linesDecorationsClassName ?? "").includes("git-mark"))
    .map((d) => [d.options.linesDecorationsClassName.replace(/.*git-mark-/, ""),
                 d.range.startLineNumber, d.range.endLineNumber])
    .sort((a, b) => a[1] - b[1]);`;

describe("Git in the editor", () => {
  let app;
  let repo;
  before(async () => {
    repo = makeRepository();
    app = await launchApp();
    await app.execute(
      "window.__veltrane.setState({ root: arguments[0] })",
      repo,
    );
  });
  after(async () => {
    await app?.close();
  });

  const open = async (file) => {
    await app.execute(
      "void window.__veltrane.actions.tabs.openPath(arguments[0])",
      file,
    );
    await app.waitForEditorReady();
    await app.waitFor(
      `const s = window.__veltrane.getState();
       return s.tabs.find((t) => t.id === s.activeTabId)?.path === arguments[0] &&
              window.__veltrane.editor() !== null;`.replace(
        "arguments[0]",
        JSON.stringify(file),
      ),
      { what: `${file} in the editor` },
    );
  };
  const marks = (expected, what) =>
    app.waitFor(
      `const marks = (() => {${MARKS}})(); return JSON.stringify(marks) === ${JSON.stringify(
        JSON.stringify(expected),
      )} && marks;`,
      { what: `${what}: ${JSON.stringify(expected)}`, timeout: 15000 },
    );
  const goTo = (line, column = 1) =>
    app.execute(
      "const e = window.__veltrane.editor(); e.setPosition({ lineNumber: arguments[0], column: arguments[1] }); e.focus();",
      line,
      column,
    );
  // The bar of the hunk shown inline (Monaco's view zones hide their text from WebDriver's
  // element text, though it is drawn).
  const hunkTitle = () =>
    app.execute(
      'return document.querySelector(".git-hunk-title")?.textContent ?? null',
    );
  const editorText = () =>
    app.execute("return window.__veltrane.editor().getModel().getValue()");

  test("typing in a tracked file marks exactly the changed lines", async () => {
    await open(path.join(repo, "f.txt"));
    await marks([], "no marks before an edit");
    await goTo(3, 2);
    await app.typeKeys("x");
    await goTo(8, 2);
    await app.press([Key.Enter]);
    await app.typeKeys("new");
    await goTo(11, 1);
    await app.execute(
      `const e = window.__veltrane.editor();
       e.executeEdits("test", [{ range: { startLineNumber: 12, startColumn: 1, endLineNumber: 13, endColumn: 1 }, text: "" }]);`,
    );
    await marks(
      [
        ["modified", 3, 3],
        ["added", 9, 9],
        ["deleted", 11, 11],
      ],
      "a modified, an added and a deleted line",
    );
    assert.ok(
      await app.execute(
        'return document.querySelectorAll(".git-mark").length >= 3',
      ),
    );
    await app.screenshot("git-marks-1320");
    await app.setWindowRect({ width: 860, height: 640 });
    await app.screenshot("git-marks-860");
    await app.setWindowRect({ width: 1320, height: 820 });

    // Keys go from change to change.
    await goTo(1);
    await app.press([Key.Alt, Key.F5]);
    assert.equal(
      await app.execute(
        "return window.__veltrane.editor().getPosition().lineNumber",
      ),
      3,
    );
    await app.press([Key.Alt, Key.F5]);
    assert.equal(
      await app.execute(
        "return window.__veltrane.editor().getPosition().lineNumber",
      ),
      9,
    );
    await app.press([Key.Alt, Key.Shift, Key.F5]);
    assert.equal(
      await app.execute(
        "return window.__veltrane.editor().getPosition().lineNumber",
      ),
      3,
    );

    // The switch in the editor's settings takes the marks away and brings them back.
    const flipMarks = async () => {
      await app.click(
        '.top-icon-button[aria-label="Инструменты разработчика"]',
      );
      await app.waitFor(
        `return document.querySelector('.settings-page-item[data-page-id="editor"]')`,
        { what: "the settings dialog" },
      );
      await app.click('.settings-page-item[data-page-id="editor"]');
      const toggle =
        '.settings-switch[aria-label="Изменённые строки на полях"]';
      await app.waitFor(
        `return document.querySelector(${JSON.stringify(toggle)})`,
        {
          what: "the change marks switch",
        },
      );
      await app.click(toggle);
      return toggle;
    };
    const toggle = await flipMarks();
    await app.screenshot("git-marks-setting-off");
    await app.press([Key.Escape]);
    await marks([], "no marks with the switch off");
    assert.equal(
      await app.execute('return document.querySelectorAll(".git-mark").length'),
      0,
    );
    await goTo(1);
    await app.press([Key.Alt, Key.F5]);
    assert.equal(
      await app.execute(
        "return window.__veltrane.editor().getPosition().lineNumber",
      ),
      1,
    );
    await flipMarks();
    assert.equal(
      await app.execute(
        `return document.querySelector(${JSON.stringify(toggle)}).getAttribute("aria-checked")`,
      ),
      "true",
    );
    await app.press([Key.Escape]);
    await marks(
      [
        ["modified", 3, 3],
        ["added", 9, 9],
        ["deleted", 11, 11],
      ],
      "the marks back with the switch on",
    );
  });

  test("a hunk opens inline from its mark; staging it leaves the other hunks unstaged", async () => {
    await app.press([Key.Control, "s"]);
    await app.waitFor(
      `const s = window.__veltrane.getState();
       return s.tabs.find((t) => t.id === s.activeTabId)?.savedValue.includes("3x");`,
      { what: "the save" },
    );
    await app.click(".git-mark-modified");
    await app.waitFor(
      'return document.querySelector(".git-hunk .git-hunk-stage")?.offsetHeight > 0',
      {
        what: "the hunk shown inline",
      },
    );
    assert.equal(await hunkTitle(), "Изменение 1 из 3");
    assert.deepEqual(
      await app.execute(
        'return [...document.querySelectorAll(".git-hunk-lines > div")].map((row) => row.textContent)',
      ),
      ["- 3", "+ 3x"],
    );
    await app.screenshot("git-hunk-1320");
    await app.setWindowRect({ width: 860, height: 640 });
    await app.screenshot("git-hunk-860");
    await app.setWindowRect({ width: 1320, height: 820 });

    await app.click(".git-hunk-stage");
    await marks(
      [
        ["added", 9, 9],
        ["deleted", 11, 11],
      ],
      "the staged hunk's mark gone",
    );
    assert.equal(
      git(repo, "diff", "--cached", "--unified=0")
        .match(/^[-+][^-+].*$/gm)
        .join("|"),
      "-3|+3x",
    );
    assert.equal(
      git(repo, "diff", "--unified=0")
        .match(/^[-+][^-+].*$/gm)
        .join("|"),
      "+new|-11",
    );
    assert.equal(
      await app.execute('return document.querySelector(".git-hunk")'),
      null,
    );
  });

  test("reverting a hunk is one edit that undo takes back", async () => {
    await app.click(".git-mark-added");
    await app.waitFor(
      'return document.querySelector(".git-hunk .git-hunk-revert")?.offsetHeight > 0',
      {
        what: "the added hunk shown inline",
      },
    );
    assert.equal(await hunkTitle(), "Изменение 1 из 2");
    await app.click(".git-hunk-revert");
    await marks([["deleted", 10, 10]], "the reverted hunk's mark gone");
    assert.ok(!(await editorText()).includes("new"));
    await app.press([Key.Control, "z"]);
    await marks(
      [
        ["added", 9, 9],
        ["deleted", 11, 11],
      ],
      "the hunk back after undo",
    );
    assert.ok((await editorText()).includes("8\nnew\n9\n"));

    // The next hunk from the keyboard, and its own next button.
    await goTo(1);
    await app.press([Key.Alt, F3]);
    await app.waitFor(
      'return document.querySelector(".git-hunk-title")?.textContent === "Изменение 1 из 2"',
    );
    await app.click(".git-hunk-next");
    await app.waitFor(
      'return document.querySelector(".git-hunk-title")?.textContent === "Изменение 2 из 2"',
    );
    assert.deepEqual(
      await app.execute(
        'return [...document.querySelectorAll(".git-hunk-lines > div")].map((row) => row.textContent)',
      ),
      ["- 11"],
    );
    await app.press([Key.Escape]);
    await app.waitFor('return document.querySelector(".git-hunk") === null');
  });

  test("a changed file opens as a diff tab from the Git view, staged or not", async () => {
    await app.execute(
      'window.__veltrane.setState({ sidebar: true, sidebarView: "git" })',
    );
    await app.waitFor(
      "return document.querySelector('.git-file[data-path=\"f.txt\"] .git-compare')",
      {
        what: "the Git view's row of f.txt",
      },
    );
    await app.click('.git-file[data-path="f.txt"] .git-compare');
    await app.waitFor(
      `return document.querySelector(".git-diff-view-editor")?.dataset.loaded === "true" &&
              document.querySelector(".git-diff-view .editor.modified .view-lines")?.textContent.includes("3x")`,
      { what: "the staged diff tab" },
    );
    assert.equal(
      await app.execute(
        'return document.querySelector(".diff-tab.active .tab-name")?.textContent',
      ),
      "f.txt — в индексе",
    );
    assert.deepEqual(
      await app.execute(
        `return [...document.querySelectorAll(".git-diff-view-heads span")].map((s) => s.textContent)`,
      ),
      ["Последний коммит (HEAD)", "Индекс Git"],
    );
    await app.waitFor(
      'return document.querySelector(".git-diff-view .line-insert, .git-diff-view .char-insert")',
      {
        what: "the change coloured",
      },
    );
    await app.screenshot("git-diff-tab-1320");
    await app.setWindowRect({ width: 860, height: 640 });
    await app.screenshot("git-diff-tab-860");
    await app.setWindowRect({ width: 1320, height: 820 });

    await app.execute(
      "window.__veltrane.actions.gitDiffTabs.openDiff(arguments[0], false)",
      path.join(repo, "f.txt"),
    );
    await app.waitFor(
      `const view = document.querySelector(".git-diff-view .editor.modified .view-lines");
       return document.querySelector(".git-diff-view-editor")?.dataset.loaded === "true" &&
              view?.textContent.includes("new") && document.querySelectorAll(".diff-tab").length === 2`,
      { what: "the work tree's diff tab" },
    );
    // The document's own tab brings its editor back, with its marks.
    await app.click(`.document-tab[title="${path.join(repo, "f.txt")}"]`);
    await app.waitForEditorReady();
    await marks(
      [
        ["added", 9, 9],
        ["deleted", 11, 11],
      ],
      "the marks again",
    );
    await app.click('.diff-tab[data-diff-tab="1"] .tab-close');
    await app.click('.diff-tab[data-diff-tab="2"] .tab-close');
    assert.equal(
      await app.execute('return document.querySelectorAll(".diff-tab").length'),
      0,
    );
  });

  test("a commit outside the editor brings the marks up to date", async () => {
    git(repo, "commit", "-q", "-m", "staged hunk");
    await app.execute("void window.__veltrane.actions.git.refreshGit()");
    await app.press([Key.Control, "s"]);
    git(repo, "commit", "-q", "-am", "the rest");
    await app.execute("void window.__veltrane.actions.git.refreshGit()");
    await marks([], "nothing changed after the commit");
  });

  test("a merge conflict settled with accept incoming, marked resolved and the merge continued", async () => {
    const merging = makeRepository(false);
    const file = path.join(merging, "c.txt");
    fs.writeFileSync(file, "top\nbase\nend\n");
    git(merging, "add", ".");
    git(merging, "commit", "-q", "-m", "base");
    git(merging, "switch", "-q", "-c", "other");
    fs.writeFileSync(file, "top\ntheirs\nend\n");
    git(merging, "commit", "-qam", "theirs");
    git(merging, "switch", "-q", "main");
    fs.writeFileSync(file, "top\nours\nend\n");
    git(merging, "commit", "-qam", "ours");
    assert.throws(() => git(merging, "merge", "-q", "other"));

    await app.execute(
      'window.__veltrane.setState({ root: arguments[0], sidebar: true, sidebarView: "git" })',
      merging,
    );
    await app.waitFor(
      `return document.querySelector('.git-conflict-file[data-path="c.txt"]') &&
              document.querySelector(".git-operation-continue")?.disabled === true`,
      { what: "the conflict group" },
    );
    await app.click('.git-conflict-file[data-path="c.txt"] .git-path');
    await app.waitForEditorReady();
    await app.waitFor(
      `return document.documentElement.dataset.gitConflicts === "1" &&
              document.querySelector(".git-conflict-actions .git-hunk-accept-incoming")?.offsetHeight > 0`,
      { what: "the conflict block's actions" },
    );
    assert.ok(
      await app.execute(
        'return document.querySelectorAll(".git-conflict-incoming").length > 0',
      ),
    );
    await app.screenshot("git-conflict-1320");
    await app.setWindowRect({ width: 860, height: 640 });
    await app.screenshot("git-conflict-860");
    await app.setWindowRect({ width: 1320, height: 820 });

    // Compare: the block's current side against its incoming side in a diff tab.
    await app.click(".git-conflict-actions .git-hunk-compare");
    await app.waitFor(
      `return document.querySelector(".git-diff-view-editor")?.dataset.loaded === "true" &&
              document.querySelector(".git-diff-view .editor.original .view-lines")?.textContent.includes("ours") &&
              document.querySelector(".git-diff-view .editor.modified .view-lines")?.textContent.includes("theirs")`,
      { what: "the conflict's two sides in a diff tab" },
    );
    assert.equal(
      await app.execute(
        'return document.querySelector(".diff-tab.active .tab-name")?.textContent',
      ),
      "c.txt — конфликт: текущее и входящее",
    );
    assert.deepEqual(
      await app.execute(
        `return [...document.querySelectorAll(".git-diff-view-heads span")].map((s) => s.textContent)`,
      ),
      ["Текущее", "Входящее"],
    );
    await app.screenshot("git-conflict-compare-1320");
    await app.setWindowRect({ width: 860, height: 640 });
    await app.screenshot("git-conflict-compare-860");
    await app.setWindowRect({ width: 1320, height: 820 });
    await app.click(".diff-tab.active .tab-close");
    await app.waitForEditorReady();
    await app.waitFor(
      `return document.querySelector(".git-conflict-actions .git-hunk-accept-incoming")?.offsetHeight > 0`,
      { what: "the conflict block's actions again" },
    );

    await app.click(".git-conflict-actions .git-hunk-accept-incoming");
    assert.equal(await editorText(), "top\ntheirs\nend\n");
    await app.waitFor(
      'return document.documentElement.dataset.gitConflicts === "0"',
    );

    await app.click('.git-conflict-file[data-path="c.txt"] .git-resolve');
    await app.waitFor(
      `return document.querySelector(".git-conflict-file") === null &&
              document.querySelector(".git-operation-continue")?.disabled === false`,
      { what: "the file resolved" },
    );
    assert.equal(fs.readFileSync(file, "utf8"), "top\ntheirs\nend\n");
    assert.equal(
      git(merging, "diff", "--cached", "--name-only").trim(),
      "c.txt",
    );
    await app.click(".git-operation-continue");
    await app.waitFor(
      'return document.querySelector(".git-operation") === null',
      {
        what: "the merge finished",
      },
    );
    assert.equal(
      git(merging, "log", "-1", "--format=%P").trim().split(" ").length,
      2,
    );
    assert.equal(
      await app.execute("return window.__veltrane.getState().gitError"),
      "",
    );
    await app.execute(
      "window.__veltrane.setState({ root: arguments[0] })",
      repo,
    );
  });

  test("the marks stay exact over edits made pause after pause", async () => {
    const file = path.join(repo, "steps.txt");
    fs.writeFileSync(file, "a\nb\nc\nd\ne\nf\n");
    git(repo, "add", "steps.txt");
    git(repo, "commit", "-q", "-m", "steps");
    await open(file);
    await marks([], "steps.txt as committed");
    const edit = (range, text) =>
      app.execute(
        `const e = window.__veltrane.editor();
         e.executeEdits("test", arguments[0].map((range) => ({ range, text: arguments[1] })));`,
        range,
        text,
      );
    const at = (line, column, endLine = line, endColumn = column) => ({
      startLineNumber: line,
      startColumn: column,
      endLineNumber: endLine,
      endColumn,
    });
    await goTo(2, 2);
    await app.typeKeys("x");
    await marks([["modified", 2, 2]], "a letter typed");
    await goTo(4, 2);
    await app.press([Key.Enter]);
    await app.typeKeys("new");
    await marks(
      [
        ["modified", 2, 2],
        ["added", 5, 5],
      ],
      "a line added",
    );
    // Two places edited at once, then the final line end taken away and a last line added.
    await edit([at(1, 2), at(7, 2)], "1");
    await marks(
      [
        ["modified", 1, 2],
        ["added", 5, 5],
        ["modified", 7, 7],
      ],
      "two places edited at once",
    );
    await edit([at(7, 3, 8, 1)], "");
    await marks(
      [
        ["modified", 1, 2],
        ["added", 5, 5],
        ["modified", 7, 7],
      ],
      "the final line end taken away",
    );
    await edit([at(7, 3)], "\ng");
    await marks(
      [
        ["modified", 1, 2],
        ["added", 5, 5],
        ["modified", 7, 8],
      ],
      "a last line without a line end",
    );
    await edit([at(4, 2, 5, 1)], "");
    await marks(
      [
        ["modified", 1, 2],
        ["modified", 4, 4],
        ["modified", 6, 7],
      ],
      "two lines joined",
    );
    await app.execute(
      `const e = window.__veltrane.editor();
       e.executeEdits("test", [{ range: e.getModel().getFullModelRange(), text: "a\\nb\\nc\\nd\\ne\\nf\\n" }]);`,
    );
    await marks([], "the committed text again");
  });

  test("no marks and no errors where none belong", async () => {
    const outside = makeTempDir("veltrane-e2e-outside-");
    fs.writeFileSync(path.join(outside, "plain.txt"), "p\n");
    const empty = makeRepository(false);
    fs.writeFileSync(path.join(empty, "added.txt"), "a\n");
    git(empty, "add", "added.txt");
    fs.writeFileSync(path.join(empty, "added.txt"), "a\nb\n");
    fs.writeFileSync(path.join(empty, "loose.txt"), "l\n");
    // A zero byte makes a file binary to Git; it is still UTF-8 text to the editor.
    fs.writeFileSync(path.join(repo, "data.bin"), "bin\u0000ary\n");
    fs.writeFileSync(path.join(repo, "doomed.txt"), "d1\nd2\n");
    fs.writeFileSync(path.join(repo, "gone.txt"), "g1\n");
    git(repo, "add", "data.bin", "doomed.txt", "gone.txt");
    git(repo, "commit", "-q", "-m", "more files");
    const noErrors = async (what) => {
      assert.equal(
        await app.execute("return window.__veltrane.getState().notice"),
        null,
        what,
      );
      assert.equal(
        await app.execute("return window.__veltrane.getState().gitError"),
        "",
        what,
      );
    };
    const cases = [
      [path.join(repo, "data.bin"), []],
      [path.join(repo, "untracked.txt"), []],
      [path.join(repo, "ignored.txt"), []],
      [path.join(outside, "plain.txt"), []],
      [path.join(empty, "loose.txt"), []],
      // A repository without commits compares with what was added to its index.
      [path.join(empty, "added.txt"), [["modified", 1, 2]]],
    ];
    for (const [file, expected] of cases) {
      await open(file);
      await app.typeKeys("z");
      await marks(expected, path.basename(file));
      await noErrors(file);
    }

    // A tracked file deleted on disk while it is open: its text is still the index's, no marks.
    const doomed = path.join(repo, "doomed.txt");
    await open(doomed);
    await marks([], "doomed.txt");
    fs.rmSync(doomed);
    await app.waitFor(
      `return window.__veltrane.getState().tabs.find((t) => t.path === ${JSON.stringify(doomed)})?.disk === "deleted"`,
      { what: "the file gone from the disk", timeout: 15000 },
    );
    await app.execute('window.dispatchEvent(new Event("focus"))');
    await marks([], "doomed.txt deleted on disk");
    await noErrors(doomed);

    // A deleted file from the Git view's row: its text diff and its diff tab, without errors.
    fs.rmSync(path.join(repo, "gone.txt"));
    await app.execute(
      'window.__veltrane.setState({ sidebar: true, sidebarView: "git" }); void window.__veltrane.actions.git.refreshGit()',
    );
    const goneRow = '.git-file[data-path="gone.txt"]';
    await app.waitFor(
      `return document.querySelector('${goneRow} .git-compare')`,
      { what: "the deleted file's row" },
    );
    await app.click(`${goneRow} .git-path`);
    await app.waitFor(
      'return window.__veltrane.getState().gitDiff.includes("-g1")',
      { what: "the deleted file's text diff" },
    );
    await app.click(`${goneRow} .git-compare`);
    await app.waitFor(
      `return document.querySelector(".git-diff-view-editor")?.dataset.loaded === "true" &&
              document.querySelector(".git-diff-view .editor.original .view-lines")?.textContent.includes("g1")`,
      { what: "the deleted file's diff tab" },
    );
    assert.equal(
      await app.execute(
        'return document.querySelectorAll(".git-diff-view-error").length',
      ),
      0,
    );
    await noErrors("gone.txt");
    await app.screenshot("git-deleted-diff-tab");
  });
});
