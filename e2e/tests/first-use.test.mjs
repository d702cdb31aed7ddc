import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { afterEach, describe, test } from "node:test";
import { Key, launchApp, makeTempDir } from "../lib/harness.mjs";

// The first time in a session, as a new user meets it: each case starts a fresh program, and the
// keys go in as a person types them, right after the key that opens a view, without waiting for
// the view (or the editor) to be loaded.

function makeProject() {
  const root = fs.realpathSync(makeTempDir("veltrane-first-use-"));
  fs.writeFileSync(
    path.join(root, "one.py"),
    "import os\n\nneedle = os.getcwd()\nprint(needle)\n",
  );
  fs.writeFileSync(path.join(root, "two.py"), "print(2)\n");
  fs.writeFileSync(path.join(root, "main.py"), "a = 1\nb = 2\nc = 3\nd = 4\n");
  fs.writeFileSync(
    path.join(root, "style.css"),
    "body {\n  margin: 0;\n}\n\n.b {\n  colr: red;\n}\n",
  );
  fs.mkdirSync(path.join(root, "docs"));
  fs.writeFileSync(path.join(root, "docs", "two-notes.md"), "# notes\n");
  return root;
}

/** A script giving the active document's path. */
const activePath = `const s = window.__veltrane.getState();
  return s.tabs.find((d) => d.id === s.activeTabId)?.path;`;

/** Waits for the editor to show `file` with the cursor on `line`. */
async function waitForCursor(app, file, line) {
  return app.waitFor(
    `const e = window.__veltrane.editor();
     if (!e || e.getModel().uri.path !== ${JSON.stringify(file)}) return false;
     const line = e.getPosition().lineNumber;
     return line === ${line} && line;`,
    {
      timeout: 20000,
      what: `${path.basename(file)} with the cursor on line ${line}`,
    },
  );
}

/** Waits for the editor to show `file` with the cursor at `line`:`column`. */
async function waitForPlace(app, file, line, column) {
  return app.waitFor(
    `const e = window.__veltrane.editor();
     if (!e || e.getModel().uri.path !== ${JSON.stringify(file)}) return false;
     const p = e.getPosition();
     return p.lineNumber === ${line} && p.column === ${column};`,
    {
      timeout: 20000,
      what: `${path.basename(file)} with the cursor at ${line}:${column}`,
    },
  );
}

/** The explorer shows the folder given on the command line (what a person sees first). */
const folderShown = (app, root) =>
  app.waitFor(
    `const s = window.__veltrane.getState();
     return s.root === ${JSON.stringify(root)} && s.tree.length > 0;`,
    { what: "the folder in the explorer" },
  );

describe("the first use of a view in a session", () => {
  let app;
  afterEach(async () => {
    await app?.close();
    app = undefined;
  });

  test("Ctrl+Shift+P then git lists exactly the Git commands", async () => {
    app = await launchApp();
    await app.press([Key.Control, Key.Shift, "p"]);
    await app.typeKeys("git");
    const labels = await app.waitFor(
      `const input = document.querySelector(".palette-input");
       if (!input || input.value !== "git" || document.activeElement !== input) return false;
       return [...document.querySelectorAll(".palette-row .palette-label")].map((e) => e.textContent);`,
      { what: "the palette with the typed query" },
    );
    assert.deepEqual(labels, [
      "Git: статус",
      "Git: показать изменения",
      "Git: переключить ветку…",
      "Git: получить (fetch)",
      "Git: забрать (pull)",
      "Git: отправить (push)",
      "Git: спрятать изменения (stash)",
      "Git: история файла",
      "Git: история ветки",
      "Git: переименовать ветку…",
      "Git: удалить ветку…",
      "Git: автор строки в её конце",
      "Git: авторы всех строк файла",
    ]);
    await app.screenshot("first-use-palette-git");
  });

  test("Ctrl+P then a file name lists that file first, and Enter typed at once opens it", async () => {
    const root = makeProject();
    app = await launchApp({ args: [root] });
    await app.setWindowRect({ width: 860, height: 640 });
    await folderShown(app, root);
    await app.press([Key.Control, "p"]);
    await app.typeKeys("two.py");
    const first = await app.waitFor(
      `const input = document.querySelector(".palette-input");
       if (!input || input.value !== "two.py") return false;
       return document.querySelector(".palette-row .palette-hint")?.textContent;`,
      { what: "the quick open rows for two.py" },
    );
    assert.equal(first, path.join(root, "two.py"));
    await app.screenshot("first-use-quick-open-860");
    await app.press([Key.Escape]);

    // The whole of it typed before the palette is drawn: the name, then Enter.
    await app.press([Key.Control, "p"]);
    await app.typeKeys("main.py");
    await app.press([Key.Enter]);
    await app.waitFor(
      `return (() => { ${activePath} })() === ${JSON.stringify(path.join(root, "main.py"))};`,
      { what: "main.py opened from quick open" },
    );
    assert.equal(
      await app.execute("return window.__veltrane.getState().paletteMode"),
      null,
    );
  });

  test("a search match opens its file at its line", async () => {
    const root = makeProject();
    app = await launchApp({ args: [root] });
    await folderShown(app, root);
    await app.press([Key.Control, Key.Shift, "f"]);
    await app.typeKeys("needle");
    await app.press([Key.Enter]);
    await app.waitFor(
      `return [...document.querySelectorAll(".search-match")].some(
         (m) => m.querySelector(".search-match-place").textContent === "one.py:3")`,
      { what: "the match one.py:3" },
    );
    const matches = await app.execute(
      'return [...document.querySelectorAll(".search-match-place")].map((e) => e.textContent)',
    );
    assert.deepEqual(matches, ["one.py:3", "one.py:4"]);
    await app.click(".search-match");
    assert.equal(await waitForCursor(app, path.join(root, "one.py"), 3), 3);
  });

  test("places with a line number: the command line, quick open and Ctrl+G typed before the editor exists", async () => {
    const root = makeProject();
    const main = path.join(root, "main.py");
    const one = path.join(root, "one.py");
    // `notes:2` is a real file name: it opens as itself.
    fs.writeFileSync(path.join(root, "notes:2"), "a note\n");
    app = await launchApp({
      args: [root, `${main}:3:5`, path.join(root, "notes:2")],
    });
    await folderShown(app, root);
    await app.waitFor(
      `return window.__veltrane.getState().tabs.some((d) => d.path === ${JSON.stringify(path.join(root, "notes:2"))})`,
      { what: "the file named notes:2 open as itself" },
    );
    await app.execute(
      `const s = window.__veltrane.getState();
       const doc = s.tabs.find((d) => d.path === arguments[0]);
       window.__veltrane.setState({ activeTabId: doc.id });`,
      main,
    );
    await waitForPlace(app, main, 3, 5);

    // Quick open with a place, typed at once.
    await app.press([Key.Control, "p"]);
    await app.typeKeys("one.py:4");
    await app.press([Key.Enter]);
    await waitForPlace(app, one, 4, 1);

    // Ctrl+G and the line, typed while the home tab is in front and no editor exists.
    await app.click(".home-tab");
    await app.waitFor(
      "return document.documentElement.dataset.editorReady === undefined",
      { what: "the editor taken down" },
    );
    await app.execute(
      `const s = window.__veltrane.getState();
       const doc = s.tabs.find((d) => d.path === arguments[0]);
       window.__veltrane.setState({ activeTabId: doc.id, homeVisible: false });`,
      main,
    );
    await app.press([Key.Control, "g"]);
    await app.typeKeys("2:3");
    await app.press([Key.Enter]);
    await waitForPlace(app, main, 2, 3);
    await app.screenshot("first-use-go-to-line");
  });

  test("a bookmark of a restored draft opens at its line after a restart", async () => {
    const root = makeProject();
    const dataDir = makeTempDir();
    const main = path.join(root, "main.py");
    app = await launchApp({ dataDir, args: [main] });
    await waitForCursor(app, main, 1);
    await app.execute(
      "window.__veltrane.editor().setPosition({ lineNumber: 3, column: 1 })",
    );
    await app.press([Key.Control, Key.Alt, "b"]);
    await app.waitFor(
      `return window.__veltrane.getState().bookmarks.some((b) => b.line === 3)`,
      { what: "the bookmark on line 3" },
    );
    // The drafts are written a moment after a change and when the page goes.
    await app.execute(
      'window.dispatchEvent(new PageTransitionEvent("pagehide"))',
    );
    await app.close();

    app = await launchApp({ dataDir });
    assert.ok(
      await app.execute(
        "return window.__veltrane.getState().tabs.some((d) => d.path === arguments[0])",
        main,
      ),
      "main.py is restored as a tab",
    );
    await app.execute(
      'window.__veltrane.setState({ sidebar: true, sidebarView: "bookmarks" })',
    );
    await app.waitFor('return document.querySelector(".bookmark-open")', {
      what: "the bookmark in the sidebar",
    });
    await app.click(".bookmark-open");
    assert.equal(await waitForCursor(app, main, 3), 3);
  });

  test("a problem's row opens its file at its line when its editor is not drawn", async () => {
    const root = makeProject();
    const style = path.join(root, "style.css");
    app = await launchApp({ args: [style] });
    await app.waitFor(
      "return window.__veltrane.getState().problems.length > 0",
      {
        timeout: 20000,
        what: "the problems of style.css",
      },
    );
    const line = await app.execute(
      "return window.__veltrane.getState().problems[0].line",
    );
    assert.equal(line, 6, "the unknown property");
    await app.execute("window.__veltrane.setState({ problemsOpen: true })");
    // The home tab: the editor is gone, the problems stay.
    await app.click(".home-tab");
    await app.waitFor(
      "return document.documentElement.dataset.editorReady === undefined",
      {
        what: "the editor taken down",
      },
    );
    await app.click(".problem-row");
    assert.equal(await waitForCursor(app, style, line), line);
  });

  test("each view opened from the keyboard takes the keys typed right after", async () => {
    const root = makeProject();
    app = await launchApp({ args: [root] });
    await app.setWindowRect({ width: 860, height: 640 });
    await folderShown(app, root);
    const palette = [Key.Control, Key.Shift, "p"];
    const views = [
      // what, keys that open it, what is typed (commands named in the palette), its input
      ["terminal", [Key.Control, "`"], "echo hi", ".terminal-input", "echo hi"],
      [
        "settings",
        [Key.Control, ","],
        "term",
        ".settings-search input",
        "term",
      ],
      [
        "plugins",
        palette,
        `extensions${Key.Enter}json`,
        ".plugins-input[type=search]",
        "json",
      ],
      ["assistant", palette, `ollama${Key.Enter}why`, ".ai-question", "why"],
      ["hub", palette, `dashboard${Key.Enter}two`, ".hub-filter", "two"],
    ];
    for (const [what, keys, typed, selector, value] of views) {
      await app.press(keys);
      await app.typeKeys(typed);
      await app.waitFor(
        `const input = document.querySelector(${JSON.stringify(selector)});
         return input !== null && input.value === ${JSON.stringify(value)} &&
                document.activeElement === input;`,
        { what: `the ${what} input holding "${value}"` },
      );
      await app.screenshot(`first-use-${what}-860`);
      if (what === "settings") await app.press([Key.Escape]);
    }
  });
});
