import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, describe, test } from "node:test";
import { Key, launchApp, makeTempDir } from "../lib/harness.mjs";

// Bookmarks across a restart, a snippet inserted and undone, notes across a restart, and the
// build check of a folder named like the program's own sources.

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

describe("bookmarks, snippets, notes and the build check", () => {
  const dataDir = makeTempDir("veltrane-e2e-snippets-data-");
  const project = makeTempDir("veltrane-e2e-snippets-");
  const source = path.join(project, "lines.txt");
  fs.writeFileSync(
    source,
    Array.from({ length: 80 }, (_, i) => `line ${i + 1}`).join("\n") + "\n",
  );
  let app;

  after(async () => {
    await app?.close();
  });

  const state = (expression) =>
    app.execute(`return window.__veltrane.getState().${expression}`);
  const set = (change) =>
    app.execute("window.__veltrane.setState(arguments[0])", change);
  const textOf = (selector) =>
    app.execute(
      "return document.querySelector(arguments[0]).textContent",
      selector,
    );
  const editorValue = () =>
    app.execute("return window.__veltrane.editor().getValue()");
  const activePath = () =>
    state(
      "tabs.find((d) => d.id === window.__veltrane.getState().activeTabId)?.path ?? null",
    );

  /** Opens a file with Ctrl+O, the harness answering the open dialog. */
  const openWithDialog = async (file) => {
    fs.writeFileSync(
      path.join(dataDir, "automation-dialog-replies.json"),
      JSON.stringify([file]),
    );
    await app.press([Key.Control, "o"]);
    await app.waitFor(
      `return window.__veltrane.getState().tabs.some((d) => d.path === ${JSON.stringify(file)})`,
    );
    await app.waitForEditorReady();
    await app.waitFor(
      `return window.__veltrane.editor()?.getValue().startsWith("line 1")`,
    );
  };

  /** Puts the caret at a line of the shown editor, as a click would. */
  const caretTo = (line) =>
    app.execute(
      `const editor = window.__veltrane.editor();
       editor.setPosition({ lineNumber: arguments[0], column: 1 });
       editor.focus();`,
      line,
    );

  test("a bookmark made with Ctrl+Alt+B opens its file at its line after a restart", async () => {
    app = await launchApp({ dataDir });
    await app.setWindowRect({ width: 1320, height: 820 });
    await openWithDialog(source);
    await caretTo(42);
    await app.waitFor(
      "return window.__veltrane.getState().cursorPosition.line === 42",
    );
    await app.press([Key.Control, Key.Alt, "b"]);
    assert.deepEqual(await state("bookmarks"), [
      { file: source, line: 42, name: "lines.txt" },
    ]);
    await set({ sidebar: true, sidebarView: "bookmarks" });
    await app.waitFor(
      'return document.querySelector(".bookmark-open") !== null',
    );
    assert.equal(await textOf(".bookmark-open"), "lines.txt:42");
    // Nothing open at the next start, so the bookmark has to read the file.
    await set({ tabs: [], activeTabId: -1 });
    await sleep(1500);
    await app.close();

    app = await launchApp({ dataDir });
    await app.setWindowRect({ width: 1320, height: 820 });
    assert.deepEqual(await state("bookmarks"), [
      { file: source, line: 42, name: "lines.txt" },
    ]);
    assert.equal(await state("tabs.some((d) => d.path !== null)"), false);
    await set({ sidebar: true, sidebarView: "bookmarks" });
    await app.waitFor(
      'return document.querySelector(".bookmark-open") !== null',
    );
    await app.click(".bookmark-open");
    await app.waitFor(
      `return window.__veltrane.getState().cursorPosition.line === 42`,
    );
    assert.equal(await activePath(), source);
    assert.equal(await state("homeVisible"), false);
    await app.screenshot("sidebar-bookmarks");
  });

  test("a selection saved as a snippet goes into another document as one undoable edit", async () => {
    await app.execute(
      `window.__veltrane.editor().setSelection({ startLineNumber: 2, startColumn: 1, endLineNumber: 4, endColumn: 1 });`,
    );
    await set({ sidebar: true, sidebarView: "snippets" });
    await app.waitFor(
      'return document.querySelector(".snippets-primary") !== null',
    );
    await app.click(".snippets-primary");
    assert.equal(await app.send("GET", "/alert/text"), "Название сниппета");
    await app.send("POST", "/alert/text", { text: "two lines" });
    await app.send("POST", "/alert/accept", {});
    await app.waitFor(
      "return window.__veltrane.getState().snippets.length === 1",
    );
    assert.deepEqual(
      await state(
        "snippets.map(({ name, language, content }) => ({ name, language, content }))",
      ),
      [
        {
          name: "two lines",
          language: "plaintext",
          content: "line 2\nline 3\n",
        },
      ],
    );
    assert.equal(await state("notice?.text"), "Сниппет сохранён");

    await app.press([Key.Control, "n"]);
    await app.waitFor(
      'return window.__veltrane.getState().tabs.at(-1).name.startsWith("untitled-")',
    );
    await app.waitFor('return window.__veltrane.editor()?.getValue() === ""');
    await app.typeKeys("top ");
    await app.waitFor(
      'return window.__veltrane.editor().getValue() === "top "',
    );
    await app.click(".snippet-buttons .snippets-button");
    assert.equal(await editorValue(), "top line 2\nline 3\n");
    await app.screenshot("sidebar-snippets");
    await app.press([Key.Control, "z"]);
    assert.equal(await editorValue(), "top ");
  });

  test("notes typed in the dashboard are there after a restart", async () => {
    await app.executeAsync(
      `const [root, done] = arguments;
       window.webkit.messageHandlers.invoke.postMessage({ cmd: "list_project", args: { root } })
         .then((tree) => { window.__veltrane.setState({ root, tree }); done(true); });`,
      project,
    );
    await set({ sidebar: true, sidebarView: "dashboard", hubFilter: "LINES" });
    await app.waitFor('return document.querySelector(".hub-notes") !== null');
    assert.equal(await textOf(".hub-file"), "lines.txt");
    await app.type(".hub-notes", `remember the milk${Key.Enter}TODO: tests`);
    await app.waitFor(
      'return window.__veltrane.getState().scratch === "remember the milk\\nTODO: tests"',
    );
    await app.screenshot("sidebar-dashboard");
    await app.close();

    app = await launchApp({ dataDir });
    assert.equal(await state("scratch"), "remember the milk\nTODO: tests");
    assert.equal(await state("hubFilter"), "");
  });

  test("the build check of a Veltrane-Studio folder shows its output and exit code", async () => {
    const own = path.join(makeTempDir("veltrane-e2e-own-"), "Veltrane-Studio");
    fs.mkdirSync(own);
    fs.writeFileSync(
      path.join(own, "package.json"),
      JSON.stringify({
        name: "own",
        version: "1.0.0",
        scripts: { build: "echo built-by-veltrane" },
      }),
    );
    await app.setWindowRect({ width: 1320, height: 820 });
    await set({
      devToolsOpen: true,
      root: path.join(path.dirname(own), "Veltrane-Studio-old"),
    });
    await app.waitFor(
      'return document.querySelector(".devtools-check") !== null',
    );
    assert.equal(
      await app.execute(
        'return document.querySelector(".devtools-check").disabled',
      ),
      true,
    );
    await set({ root: own });
    assert.equal(
      await app.execute(
        'return document.querySelector(".devtools-check").disabled',
      ),
      false,
    );
    assert.ok(
      (await app.text(".devtools-panel")).includes(
        "Открыта папка Veltrane Studio",
      ),
    );
    await app.click(".devtools-check");
    await app.waitFor(
      'return window.__veltrane.getState().terminalOutput.includes("[exit ")',
      {
        timeout: 60000,
      },
    );
    const transcript = await state("terminalOutput");
    assert.ok(transcript.includes(`${own}> npm run build\n`), transcript);
    assert.ok(transcript.includes("built-by-veltrane"), transcript);
    assert.ok(transcript.includes("[exit 0]\n"), transcript);
    assert.equal(await state("terminalOpen"), true);
    assert.equal(await state("commandRunning"), false);
    await app.screenshot("devtools-panel");
  });
});
