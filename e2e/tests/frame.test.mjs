// The workbench frame in the real window: the explorer on a real folder, new entries through the
// prompt box, the outline, zen and compact mode, the language menu, and command-line paths.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { Key, launchApp, makeTempDir } from "../lib/harness.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function makeProject() {
  const project = fs.realpathSync(makeTempDir("veltrane-e2e-frame-"));
  fs.mkdirSync(path.join(project, "src/lib"), { recursive: true });
  fs.writeFileSync(
    path.join(project, "src/app.ts"),
    [
      "import { x } from './lib';",
      "",
      "export async function load() {",
      "  return x;",
      "}",
      "",
      ...Array.from({ length: 60 }, (_, i) => `// filler ${i}`),
      "export class Store {}",
      "",
    ].join("\n"),
  );
  fs.writeFileSync(
    path.join(project, "src/lib/index.ts"),
    "export const x = 1;\n",
  );
  fs.writeFileSync(path.join(project, "README.md"), "# demo\n");
  return project;
}

const state = (app, field) =>
  app.execute(`return window.__veltrane.getState()[arguments[0]]`, field);

/** Clicks without waiting, for a click that opens a script dialog. */
const clickLater = (app, selector) =>
  app.execute(
    "const el = document.querySelector(arguments[0]); setTimeout(() => el.click(), 0);",
    selector,
  );

/** Answers the open prompt box with a text. */
async function answerPrompt(app, text) {
  let question;
  const deadline = Date.now() + 10000;
  for (;;) {
    try {
      question = await app.send("GET", "/alert/text");
      break;
    } catch (error) {
      if (Date.now() > deadline) throw error;
      await sleep(50);
    }
  }
  await app.send("POST", "/alert/text", { text });
  await app.send("POST", "/alert/accept", {});
  return question;
}

/** An element's text once it is there. */
async function textOf(app, selector) {
  await app.waitFor(
    "return document.querySelector(arguments[0]) !== null".replace(
      "arguments[0]",
      JSON.stringify(selector),
    ),
    {
      what: selector,
    },
  );
  return app.execute(
    "return document.querySelector(arguments[0]).textContent",
    selector,
  );
}

const row = (file) => `.tree-row[data-path="${file}"]`;
const exists = (app, selector) =>
  app.execute("return document.querySelector(arguments[0]) !== null", selector);

describe("the workbench frame", () => {
  let app;
  let project;
  before(async () => {
    project = makeProject();
    app = await launchApp();
    await app.setWindowRect({ width: 1320, height: 820 });
    // The explorer and the activity bar load right after the first chunk.
    await app.waitFor(
      "return document.querySelector('.open-folder-button') && document.querySelector('.activity-button')",
      { what: "the explorer and the activity bar" },
    );
  });
  after(async () => {
    await app?.close();
  });

  test("opens a folder from the dialog, expands a row and keeps it across refresh", async () => {
    const replies = path.join(app.dataDir, "automation-dialog-replies.json");
    fs.writeFileSync(replies, JSON.stringify([project]));
    await app.click(".open-folder-button");
    await app.waitFor(
      `return document.querySelector('${row(path.join(project, "src"))}')`,
      {
        what: "the tree of the opened folder",
      },
    );
    assert.equal(await state(app, "root"), project);
    assert.deepEqual(await state(app, "recentFolders"), [project]);
    assert.equal(await textOf(app, ".sidebar-footer"), path.basename(project));

    await app.click(row(path.join(project, "src")));
    await app.waitFor(
      `return document.querySelector('${row(path.join(project, "src/app.ts"))}')`,
    );
    // The keyboard expands a row too.
    await app.execute(
      "document.querySelector(arguments[0]).focus()",
      row(path.join(project, "src/lib")),
    );
    await app.press([Key.Enter]);
    await app.waitFor(
      `return document.querySelector('${row(path.join(project, "src/lib/index.ts"))}')`,
    );

    fs.writeFileSync(path.join(project, "src/added.ts"), "");
    await app.click(
      '.explorer-actions .icon-button[aria-label="Обновить дерево"]',
    );
    await app.waitFor(
      `return document.querySelector('${row(path.join(project, "src/added.ts"))}')`,
      {
        what: "the refreshed tree with the expanded row",
      },
    );
    assert.equal(
      await exists(app, row(path.join(project, "src/lib/index.ts"))),
      true,
    );
    await app.screenshot("frame-explorer-1320");

    // Opening the same folder again collapses every row.
    fs.writeFileSync(replies, JSON.stringify([project]));
    await app.click(".open-folder-button");
    await app.waitFor(
      `return !document.querySelector('${row(path.join(project, "src/app.ts"))}')`,
    );
    assert.equal(await state(app, "treeGeneration"), 2);
    await app.click(row(path.join(project, "src")));
  });

  test("creates a file (it opens) and a folder through the prompt box", async () => {
    await clickLater(
      app,
      '.explorer-actions .icon-button[aria-label="Создать файл"]',
    );
    assert.equal(
      await answerPrompt(app, "main.py"),
      "Имя нового файла (например, main.py)",
    );
    const created = path.join(project, "main.py");
    await app.waitFor(
      `const s = window.__veltrane.getState();
       return s.tabs.find((d) => d.id === s.activeTabId)?.path === arguments[0]`.replace(
        "arguments[0]",
        JSON.stringify(created),
      ),
      { what: "the new file in the active tab" },
    );
    assert.equal(fs.existsSync(created), true);
    assert.equal(await textOf(app, ".notice-text"), "Файл создан");
    assert.equal(await exists(app, row(created)), true);

    await clickLater(
      app,
      '.explorer-actions .icon-button[aria-label="Создать папку"]',
    );
    assert.equal(await answerPrompt(app, "pkg"), "Имя новой папки");
    await app.waitFor(
      `return document.querySelector('${row(path.join(project, "pkg"))}')`,
    );
    assert.equal(fs.statSync(path.join(project, "pkg")).isDirectory(), true);
    assert.equal(await textOf(app, ".notice-text"), "Папка создана");
    const open = await app.execute(
      "return window.__veltrane.getState().tabs.map((d) => d.path)",
    );
    assert.equal(open.includes(path.join(project, "pkg")), false);
  });

  test("opens a file from the tree and jumps to a line from the outline", async () => {
    const file = path.join(project, "src/app.ts");
    await app.click(row(file));
    await app.waitFor(
      `const s = window.__veltrane.getState();
       return s.tabs.find((d) => d.id === s.activeTabId)?.path === ${JSON.stringify(file)} && !s.homeVisible`,
    );
    await app.waitForEditorReady();
    assert.match(await textOf(app, ".path-bar"), /app\.ts/);
    await app.screenshot("frame-file-1320");

    await app.click('.activity-button[aria-label="Структура кода"]');
    assert.equal(await textOf(app, ".sidebar-title"), "СТРУКТУРА КОДА");
    await app.waitFor(
      "return document.querySelectorAll('.outline-row').length === 2",
      {
        what: "two outline rows",
      },
    );
    await app.click('.outline-row[data-line="67"]');
    await app.waitFor(
      "const e = window.__veltrane.editor(); return e && e.getPosition().lineNumber === 67 && e.hasTextFocus()",
      { what: "the cursor on line 67" },
    );
    assert.equal(
      await app.execute(
        "return window.__veltrane.editor().getPosition().column",
      ),
      1,
    );
    await app.click('.activity-button[aria-label="Файлы"]');
  });

  test("zen mode hides the bars around the editor and comes back", async () => {
    await app.click('.tool-button[title="Zen Mode"]');
    await app.waitFor("return document.querySelector('.shell.zen-mode')");
    for (const selector of [
      ".activity-bar",
      ".sidebar",
      ".top-menus",
      ".top-right",
    ]) {
      assert.equal(
        await app.execute(
          "const e = document.querySelector(arguments[0]); return e === null || e.offsetParent === null",
          selector,
        ),
        true,
        `${selector} is shown in zen mode`,
      );
    }
    assert.equal(await exists(app, ".brand"), true);
    assert.equal(await exists(app, ".path-bar"), true);
    await app.screenshot("frame-zen-1320");
    await app.click('.tool-button[title="Zen Mode"]');
    await app.waitFor(
      "return document.querySelector('.activity-bar') && document.querySelector('.sidebar')",
    );
  });

  test("compact mode makes the top bar 44 px high", async () => {
    const height = () =>
      app.execute(
        "return document.querySelector('.top-bar').getBoundingClientRect().height",
      );
    assert.equal(await height(), 54);
    await app.execute("window.__veltrane.setState({ compactMode: true })");
    await app.waitFor("return document.querySelector('.shell.compact-ui')");
    assert.equal(await height(), 44);
    await app.screenshot("frame-compact-1320");
    await app.execute("window.__veltrane.setState({ compactMode: false })");
  });

  test("at 860 px the sidebar narrows and the info strip keeps its left part", async () => {
    await app.setWindowRect({ width: 860, height: 820 });
    await app.waitFor("return window.innerWidth <= 900");
    assert.equal(
      await app.execute(
        "return document.querySelector('.sidebar').getBoundingClientRect().width",
      ),
      196,
    );
    assert.equal(
      await app.execute(
        "return document.querySelector('.info-right').offsetParent",
      ),
      null,
    );
    await app.screenshot("frame-file-860");
    await app.click('.tool-button[title="Zen Mode"]');
    await app.screenshot("frame-zen-860");
    await app.click('.tool-button[title="Zen Mode"]');
    await app.execute("window.__veltrane.setState({ compactMode: true })");
    await app.screenshot("frame-compact-860");
    await app.execute(
      "window.__veltrane.setState({ compactMode: false, homeVisible: true })",
    );
    await app.screenshot("frame-explorer-860");
    await app.setWindowRect({ width: 1320, height: 820 });
  });

  test("the language menu switches every text at once", async () => {
    await app.click(".language-switch");
    await app.waitFor("return document.querySelector('.menu-popup')");
    await app.click('.menu-item[aria-checked="false"]:last-child');
    await app.waitFor("return window.__veltrane.getState().locale === 'en'");
    assert.equal(await textOf(app, ".sidebar-title"), "EXPLORER");
    assert.equal(await textOf(app, ".language-switch"), "EN");
    assert.equal(await exists(app, ".menu-popup"), false);
    assert.match(await textOf(app, ".open-folder-button"), /Open Folder/);
    // A click elsewhere closes an open menu.
    await app.click(".top-bar .top-button");
    await app.waitFor("return document.querySelector('.menu-popup')");
    await app.click(".info-strip");
    await app.waitFor("return !document.querySelector('.menu-popup')");
  });
});

describe("paths on the command line", () => {
  let app;
  let project;
  before(async () => {
    project = makeProject();
    app = await launchApp({
      args: [
        project,
        path.join(project, "README.md"),
        path.join(project, "missing.txt"),
      ],
    });
  });
  after(async () => {
    await app?.close();
  });

  test("open the folder and the file, and show the error for the missing path", async () => {
    await app.waitFor(
      `return window.__veltrane.getState().root === ${JSON.stringify(project)}`,
      {
        what: "the folder from the command line",
      },
    );
    await app.waitFor(
      `const s = window.__veltrane.getState();
       return s.tabs.find((d) => d.id === s.activeTabId)?.path === ${JSON.stringify(path.join(project, "README.md"))}`,
      { what: "the file from the command line" },
    );
    assert.equal(await state(app, "homeVisible"), false);
    assert.deepEqual(await state(app, "recentFolders"), [project]);
    assert.equal(
      await textOf(app, ".notice-text"),
      "Cannot open file: No such file or directory (os error 2)",
    );
  });
});
