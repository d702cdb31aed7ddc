import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { Key, launchApp, makeTempDir } from "../lib/harness.mjs";

// Files that other programs change while the editor has the folder open.

const row = (file) => `.tree-row[data-path="${file}"]`;
const git = (cwd, ...args) =>
  execFileSync(
    "git",
    ["-c", "user.name=T", "-c", "user.email=t@example.com", ...args],
    { cwd },
  );

describe("files that change on disk", () => {
  let app;
  let project;
  before(async () => {
    project = makeTempDir("veltrane-disk-");
    fs.writeFileSync(path.join(project, "clean.py"), "print('main')\n");
    fs.writeFileSync(path.join(project, "edited.py"), "x = 1\n");
    git(project, "init", "-q", "-b", "main");
    git(project, "add", ".");
    git(project, "commit", "-qm", "main");
    git(project, "checkout", "-q", "-b", "other");
    fs.writeFileSync(path.join(project, "clean.py"), "print('other')\n");
    fs.writeFileSync(path.join(project, "edited.py"), "x = 2\n");
    git(project, "commit", "-qam", "other");
    git(project, "checkout", "-q", "main");

    app = await launchApp();
    fs.writeFileSync(
      path.join(app.dataDir, "automation-dialog-replies.json"),
      JSON.stringify([project]),
    );
    // The explorer's button, once it is drawn.
    await app.waitFor('return document.querySelector(".open-folder-button")', {
      what: "the explorer",
    });
    await app.click(".open-folder-button");
    await app.waitFor(
      `return document.querySelector('${row(path.join(project, "clean.py"))}')`,
      {
        what: "the tree of the opened folder",
      },
    );
  });
  after(async () => {
    await app?.close();
  });

  const open = async (file) => {
    await app.click(row(path.join(project, file)));
    await app.waitForEditorReady();
    await app.waitFor(
      `const s = window.__veltrane.getState();
       return s.tabs.find((t) => t.id === s.activeTabId)?.path === ${JSON.stringify(path.join(project, file))};`,
      { what: `${file} in the editor` },
    );
  };
  const editorText = () =>
    app.execute("return window.__veltrane.editor().getModel().getValue()");

  test("a file made by a shell appears in the tree", async () => {
    execFileSync("sh", ["-c", "echo made > made-by-shell.txt"], {
      cwd: project,
    });
    await app.waitFor(
      `return document.querySelector('${row(path.join(project, "made-by-shell.txt"))}')`,
      { what: "the new file in the tree", timeout: 5000 },
    );
  });

  test("a checkout updates a clean document and puts the bar over a modified one", async () => {
    await open("clean.py");
    await open("edited.py");
    await app.typeKeys("# mine\n");
    git(project, "checkout", "-q", "other");

    await app.waitFor('return document.querySelector(".disk-bar")', {
      what: "the changed-on-disk bar",
      timeout: 5000,
    });
    assert.match(await editorText(), /# mine/);
    await app.screenshot("disk-bar");

    // Ctrl+S asks instead of writing over the checkout.
    await app.press([Key.Control, "s"]);
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(
      fs.readFileSync(path.join(project, "edited.py"), "utf8"),
      "x = 2\n",
    );
    assert.ok(
      await app.execute('return document.querySelector(".disk-bar") !== null'),
    );

    await app.click(".disk-bar button:nth-of-type(1)"); // Compare
    await app.waitFor(
      'return document.querySelector(".disk-compare .monaco-diff-editor")',
      {
        what: "the comparison",
      },
    );
    await app.screenshot("disk-compare");
    // Narrow, the comparison is one column and its headings say which lines are whose.
    const wide = await app.windowRect();
    await app.setWindowRect({ width: 860, height: 640 });
    await app.waitFor(
      `return getComputedStyle(document.querySelector(".disk-compare-heads")).display === "flex" &&
         !document.querySelector(".disk-compare .monaco-diff-editor.side-by-side")`,
      { what: "the one-column comparison" },
    );
    await app.screenshot("disk-compare-narrow");
    await app.setWindowRect({ width: wide.width, height: wide.height });

    // The clean document took the checkout's text.
    await app.click(`.document-tab[title="${path.join(project, "clean.py")}"]`);
    await app.waitFor(
      `return window.__veltrane.editor()?.getModel().getValue() === "print('other')\\n"`,
      { what: "clean.py following the checkout" },
    );

    // Back on the edited one, "Load from disk" takes the checkout's text.
    await app.click(
      `.document-tab[title="${path.join(project, "edited.py")}"]`,
    );
    await app.waitFor('return document.querySelector(".disk-bar")', {
      what: "the bar again",
    });
    await app.click(".disk-bar button:nth-of-type(3)");
    await app.waitFor(
      `return window.__veltrane.editor()?.getModel().getValue() === "x = 2\\n" &&
         !document.querySelector(".disk-bar")`,
      { what: "edited.py loaded from disk" },
    );
  });

  test("keeping mine writes the editor's text, and a deleted file marks its tab", async () => {
    await app.click(".monaco-editor .view-lines");
    await app.typeKeys("# mine again\n");
    fs.writeFileSync(path.join(project, "edited.py"), "x = 3\n");
    await app.waitFor('return document.querySelector(".disk-bar")', {
      what: "the bar",
    });
    await app.click(".disk-bar button:nth-of-type(2)"); // Keep mine
    await app.waitFor(`return !document.querySelector(".disk-bar")`, {
      what: "the bar gone",
    });
    assert.match(
      fs.readFileSync(path.join(project, "edited.py"), "utf8"),
      /# mine again/,
    );

    fs.rmSync(path.join(project, "edited.py"));
    await app.waitFor(
      'return document.querySelector(".document-tab.disk-deleted")',
      {
        what: "the deleted file's tab marked",
        timeout: 5000,
      },
    );
  });
});

describe("a save in place that did not finish", () => {
  test("leaves the old text, which comes back as a document at the next start", async () => {
    const dataDir = makeTempDir("veltrane-backup-");
    fs.mkdirSync(path.join(dataDir, "backups"));
    const copy = path.join(dataDir, "backups", "0a1b2c3d4e5f-report.md");
    fs.writeFileSync(copy, "# The old text\n");
    const app = await launchApp({ dataDir });
    try {
      await app.waitFor(
        `return [...document.querySelectorAll(".document-tab")].some((t) => t.textContent.includes("report.md"))`,
        { what: "the recovered document's tab" },
      );
      const recovered = await app.execute(
        `return window.__veltrane.getState().tabs.find((t) => t.name === "report.md")?.value`,
      );
      assert.equal(recovered, "# The old text\n");
      assert.equal(fs.existsSync(copy), false);
    } finally {
      await app.close();
    }
  });
});
