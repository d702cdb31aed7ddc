// The plugins view in the real window: a built-in tool run on an open document, and the add-ons
// of an installed copy (a copy of the program beside a resources folder made here).
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { binary, Key, launchApp, makeTempDir } from "../lib/harness.mjs";

const showPlugins =
  'window.__veltrane.setState({ sidebar: true, sidebarView: "plugins" })';

/** Adds a document and shows it in the editor. */
async function openDocument(app, id, name, value) {
  await app.execute(
    `const [id, name, value] = arguments;
     const state = window.__veltrane.getState();
     window.__veltrane.setState({
       tabs: [...state.tabs, { id, path: null, name, value, savedValue: value }],
       activeTabId: id, homeVisible: false, nextDocumentId: id + 1 });`,
    id,
    name,
    value,
  );
  await app.waitFor(
    `const editor = window.__veltrane.editor();
     return editor !== null && editor.getValue() === ${JSON.stringify(value)};`,
    { what: `the editor showing ${name}` },
  );
}

const documentValue = (id) =>
  `return window.__veltrane.getState().tabs.find((d) => d.id === ${id})?.value`;

describe("the plugins view of a standalone copy", () => {
  let app;
  before(async () => {
    app = await launchApp();
    await app.setWindowRect({ width: 1320, height: 820 });
  });
  after(async () => {
    await app?.close();
  });

  test("says the copy has no add-ons, and starts with every tool off", async () => {
    await app.execute(showPlugins);
    await app.waitFor(
      'return document.querySelectorAll(".plugin-card").length === 50',
      {
        what: "50 tool cards",
      },
    );
    assert.equal(
      await app.text(".plugins-disk-title"),
      "Отдельная сборка — без внешних папок",
    );
    assert.match(
      await app.text(".plugins-counter"),
      /^Показано: 50 \/ 50 · Активно: 0 · ★ 0$/,
    );
    assert.equal(
      await app.execute(
        'return [...document.querySelectorAll(".plugin-run")].every((b) => b.disabled)',
      ),
      true,
    );
  });

  test("enables Sort Lines from its card and runs it on the open document", async () => {
    await openDocument(app, 50, "list.txt", "pear\napple\nfig");
    await app.type('.plugins-input[aria-label="Поиск плагинов"]', "sort lines");
    await app.waitFor(
      'return document.querySelectorAll(".plugin-card").length === 1',
    );
    await app.click(
      '.plugin-card[data-plugin-id="sortLines"] .plugin-enable input',
    );
    assert.deepEqual(
      await app.execute("return window.__veltrane.getState().enabledPlugins"),
      ["sortLines"],
    );
    assert.equal(
      await app.execute('return localStorage.getItem("veltrane.plugins")'),
      '["sortLines"]',
    );
    await app.click('.plugin-card[data-plugin-id="sortLines"] .plugin-run');
    await app.waitFor(
      `return (() => { ${documentValue(50)} })() === "apple\\nfig\\npear"`,
      {
        what: "the sorted document",
      },
    );
    await app.waitFor(
      'return window.__veltrane.editor().getValue() === "apple\\nfig\\npear"',
      {
        what: "the editor showing the sorted text",
      },
    );
    await app.screenshot("plugins-view-1320");
    await app.setWindowRect({ width: 860, height: 820 });
    await app.screenshot("plugins-view-860");
    await app.setWindowRect({ width: 1320, height: 820 });
  });
});

describe("the plugins view of an installed copy", () => {
  let app;
  const insertText = "# inserted by the guard plugin\n";
  before(async () => {
    const folder = makeTempDir("veltrane-e2e-installed-");
    for (const name of ["veltrane-studio", "veltrane-window.so"]) {
      fs.copyFileSync(
        path.join(path.dirname(binary), name),
        path.join(folder, name),
      );
      fs.chmodSync(path.join(folder, name), 0o755);
    }
    const resources = path.join(folder, "resources");
    fs.mkdirSync(path.join(resources, "plugins"), { recursive: true });
    fs.mkdirSync(path.join(resources, "templates", "python"), {
      recursive: true,
    });
    fs.writeFileSync(
      path.join(resources, "install-mode.json"),
      '{ "mode": "installed" }\n',
    );
    fs.writeFileSync(
      path.join(resources, "plugins", "guard.json"),
      JSON.stringify({
        id: "guard",
        name: "Guard Comment",
        description: "A comment line",
        language: "python",
        insert_text: insertText,
      }),
    );
    fs.writeFileSync(
      path.join(resources, "templates", "python", "main.py"),
      'print("template")\n',
    );
    app = await launchApp({ program: path.join(folder, "veltrane-studio") });
    await app.setWindowRect({ width: 1320, height: 820 });
  });
  after(async () => {
    await app?.close();
  });

  test("lists the plugin and the template read from the resources folder", async () => {
    await app.execute(showPlugins);
    await app.waitFor(
      'return document.querySelectorAll(".installed-plugin").length === 1',
      {
        what: "the installed plugin card",
      },
    );
    assert.equal(
      await app.text(".plugins-disk-title"),
      "Установленные плагины из папки plugins",
    );
    assert.match(
      await app.text(".installed-plugin"),
      /Guard Comment\s*A comment line · python/,
    );
    assert.equal(await app.text(".plugins-template"), "python / main.py");
    await app.screenshot("plugins-installed-1320");
  });

  test("inserts the plugin at the caret as one edit that Ctrl+Z takes back", async () => {
    await openDocument(app, 60, "script.py", "x = 1\n");
    await app.execute(
      "window.__veltrane.editor().setPosition({ lineNumber: 1, column: 1 })",
    );
    await app.click(".installed-plugin .plugins-button");
    await app.waitFor(
      `return (() => { ${documentValue(60)} })() === ${JSON.stringify(insertText + "x = 1\n")}`,
      {
        what: "the inserted text",
      },
    );
    assert.equal(
      await app.execute("return window.__veltrane.getState().notice.text"),
      "Плагин Guard Comment применён",
    );
    assert.equal(
      await app.execute(
        "return document.activeElement?.closest('.monaco-editor') !== null",
      ),
      true,
    );
    await app.press([Key.Control, "z"]);
    await app.waitFor(
      `return (() => { ${documentValue(60)} })() === "x = 1\\n"`,
      {
        what: "the text before the insertion",
      },
    );
  });

  test("opens the template as a new document without changes", async () => {
    await app.click(".plugins-template");
    const opened = await app.waitFor(
      `const s = window.__veltrane.getState();
       const doc = s.tabs.find((d) => d.id === s.activeTabId);
       return doc?.name === "main.py" && doc;`,
      { what: "the template document" },
    );
    assert.deepEqual(opened, {
      id: opened.id,
      path: null,
      name: "main.py",
      value: 'print("template")\n',
      savedValue: 'print("template")\n',
    });
    assert.equal(
      await app.execute("return window.__veltrane.getState().notice.text"),
      "Шаблон python загружен в редактор",
    );
  });
});
