import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { Key, launchApp, makeTempDir } from "../lib/harness.mjs";

const NAME = "frobnicateWidgetCache";
const HOME = "\uE011";

// 20,000 files; the name is used 10 times, four of them deeper than the capped search goes.
function makeBigTree() {
  const root = fs.realpathSync(makeTempDir("veltrane-search-all-"));
  for (let folder = 0; folder < 40; folder++) {
    const dir = path.join(root, `pkg${folder}`);
    fs.mkdirSync(dir);
    for (let file = 0; file < 500; file++) {
      fs.writeFileSync(
        path.join(dir, `m${file}.ts`),
        `export const value${file} = ${folder * 500 + file};\n`,
      );
    }
  }
  const uses = [
    ["pkg3/m17.ts", 1],
    ["pkg21/m400.ts", 2],
    ["pkg39/m499.ts", 1],
    ["pkg12/m250.ts", 2],
  ];
  for (const [file, times] of uses) {
    const text = Array.from(
      { length: times },
      (_, n) => `  ${NAME}(${n});`,
    ).join("\n");
    fs.appendFileSync(path.join(root, file), text + "\n");
  }
  const deep = path.join(root, "deep", "a", "b", "c", "d", "e", "f", "g", "h");
  fs.mkdirSync(deep, { recursive: true });
  fs.writeFileSync(
    path.join(deep, "cache.ts"),
    `function ${NAME}() {}\n// ${NAME}\n`,
  );
  fs.writeFileSync(path.join(deep, "use.ts"), `${NAME}();\n${NAME}();\n`);
  // Still ignored: never found.
  fs.mkdirSync(path.join(root, "node_modules"));
  fs.writeFileSync(path.join(root, "node_modules", "x.ts"), `${NAME}\n`);
  return root;
}

const state = (app, expression) =>
  app.execute(`return window.__veltrane.getState().${expression}`);

async function showSearch(app, root) {
  await app.execute(
    `window.__veltrane.setState(${JSON.stringify({ root, locale: "en", sidebar: true, sidebarView: "search", homeVisible: false })})`,
  );
}

async function typeQuery(app, query) {
  // The view is drawn when first shown: a person types once they see its input.
  await app.waitFor('return document.querySelector(".search-input") !== null', {
    what: "the search view",
  });
  await app.click(".search-input");
  await app.typeKeys(query);
  await app.waitFor(
    `return document.querySelector(".search-input")?.value === ${JSON.stringify(query)}`,
    { what: "the typed query" },
  );
}

describe("search all and replace across files", () => {
  let app;
  before(async () => {
    app = await launchApp();
    await app.setWindowRect({ width: 1320, height: 820 });
  });
  after(async () => {
    await app?.close();
  });

  test("the capped search says it stopped early; Search all finds every use in 20,000 files", async () => {
    const root = makeBigTree();
    await showSearch(app, root);
    await typeQuery(app, NAME);
    await app.press([Key.Enter]);
    await app.waitFor(
      'return document.querySelector(".search-stopped") !== null',
      {
        what: "the early-stop marker",
      },
    );
    const capped = await state(app, "searchResults.length");
    assert.ok(
      capped < 10,
      `the capped search cannot see them all (saw ${capped})`,
    );
    assert.match(
      await app.text(".search-stopped"),
      /in the first 1,000 files|Search all/,
    );
    await app.screenshot("search-all-stopped");

    await app.click(".search-stopped .search-link");
    await app.waitFor(
      "const s = window.__veltrane.getState().searchAll; return s !== null && !s.running && s.summary !== null",
      { what: "the whole-tree search to finish", timeout: 60000 },
    );
    const files = await state(
      app,
      "searchAll.files.map((g) => [g.path, g.count])",
    );
    const total = files.reduce((sum, [, count]) => sum + count, 0);
    assert.equal(total, 10, JSON.stringify(files));
    assert.equal(files.length, 6);
    assert.ok(files.every(([file]) => !file.includes("node_modules")));
    assert.equal(await state(app, "searchAll.summary.files"), 20002);
    // Grouped by file with counts, every match listed.
    await app.waitFor(
      'return document.querySelectorAll(".search-group").length === 6',
      {
        what: "six file groups",
      },
    );
    assert.equal(
      await app.execute(
        'return document.querySelectorAll(".search-row").length',
      ),
      10,
    );
    assert.match(
      await app.text(".search-status"),
      /Matches: 10 · in files: 6 · files read: 20002/,
    );
    await app.screenshot("search-all-results");

    // A regular expression that does not compile says why under the input.
    await app.click('.search-options button[aria-label="Regular expression"]');
    await app.execute('window.__veltrane.setState({ searchQuery: "" })');
    await typeQuery(app, "frob(nicate");
    await app.press([Key.Enter]);
    await app.waitFor(
      'return document.querySelector(".search-error") !== null',
      {
        what: "the expression's error",
      },
    );
    assert.match(
      await app.text(".search-error"),
      /^Invalid regular expression: missing closing parenthesis/,
    );
    await app.click('.search-options button[aria-label="Regular expression"]');
    await app.execute(
      'window.__veltrane.setState({ searchQuery: "", searchAll: null, searchError: null })',
    );
  });

  test("replace all across three files, one open and edited; Ctrl+Z undoes the editor's part", async () => {
    const root = fs.realpathSync(makeTempDir("veltrane-replace-"));
    const file = (name) => path.join(root, name);
    fs.writeFileSync(
      file("a.ts"),
      "import { oldName } from './c';\noldName(1);\n",
    );
    fs.writeFileSync(file("b.ts"), "const x = oldName;\r\n");
    fs.writeFileSync(file("c.ts"), "export function oldName() {}\n");
    await showSearch(app, root);

    // c.ts is open and edited, not saved: a line typed above its match, naming it once more.
    await app.execute(
      `void window.__veltrane.actions.tabs.openPath(${JSON.stringify(file("c.ts"))})`,
    );
    await app.waitForEditorReady();
    await app.click(".code-editor .view-lines");
    await app.press([Key.Control, HOME]);
    await app.typeKeys(`// oldName was here${Key.Enter}`);
    const model = "return window.__veltrane.editor().getModel().getValue()";
    const edited = "// oldName was here\nexport function oldName() {}\n";
    await app.waitFor(`${model} === ${JSON.stringify(edited)}`, {
      what: "the edit",
    });

    await app.click('.search-options button[aria-label="Replace"]');
    await app.execute('window.__veltrane.setState({ searchQuery: "" })');
    await typeQuery(app, "oldName");
    await app.type(".search-replace-input", "newName");
    await app.click(".search-button");
    await app.waitFor(
      "const s = window.__veltrane.getState().searchAll; return s !== null && !s.running && s.files.length === 3",
      { what: "the matches of three files" },
    );
    // The preview shows every change, the open document's as it is in the editor.
    assert.equal(
      await app.execute(
        'return document.querySelectorAll(".search-hit-new").length',
      ),
      5,
    );
    await app.screenshot("search-all-replace-preview");

    await app.click('.search-replace-row button[aria-label="Replace all"]');
    await app.waitFor(
      "return window.__veltrane.getState().replacedCount === 5",
      {
        what: "five replacements",
      },
    );
    assert.deepEqual(await state(app, "replaceNotes"), []);
    assert.equal(
      fs.readFileSync(file("a.ts"), "utf8"),
      "import { newName } from './c';\nnewName(1);\n",
    );
    assert.equal(
      fs.readFileSync(file("b.ts"), "utf8"),
      "const x = newName;\r\n",
    );
    // The open document changed in the editor, not on disk.
    assert.equal(
      fs.readFileSync(file("c.ts"), "utf8"),
      "export function oldName() {}\n",
    );
    await app.waitFor(
      `${model} === ${JSON.stringify("// newName was here\nexport function newName() {}\n")}`,
      { what: "the editor's replacements" },
    );

    await app.click(".code-editor .view-lines");
    await app.press([Key.Control, "z"]);
    await app.waitFor(`${model} === ${JSON.stringify(edited)}`, {
      what: "the undo",
    });
    assert.equal(
      fs.readFileSync(file("a.ts"), "utf8").includes("newName"),
      true,
    );
  });

  test("a file changed after the search is left alone, with a note", async () => {
    const root = fs.realpathSync(makeTempDir("veltrane-replace-changed-"));
    const file = path.join(root, "late.txt");
    fs.writeFileSync(file, "alpha\n");
    await showSearch(app, root);
    await app.execute(
      'window.__veltrane.setState({ searchQuery: "", replaceText: "" })',
    );
    await typeQuery(app, "alpha");
    await app.type(".search-replace-input", "beta");
    await app.click(".search-button");
    await app.waitFor(
      "const s = window.__veltrane.getState().searchAll; return s !== null && !s.running && s.files.length === 1",
      { what: "the match" },
    );
    fs.writeFileSync(file, "alpha, changed meanwhile\n");
    await app.click('.search-replace-row button[aria-label="Replace all"]');
    await app.waitFor(
      "return window.__veltrane.getState().replacedCount === 0",
      {
        what: "the replace to finish",
      },
    );
    assert.match(
      await app.text(".search-notes"),
      /late\.txt: Changed since the search: not replaced/,
    );
    assert.equal(fs.readFileSync(file, "utf8"), "alpha, changed meanwhile\n");
    await app.setWindowRect({ width: 860, height: 640 });
    await app.screenshot("search-all-note-narrow");
  });
});
