import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import {
  artifacts,
  Key,
  launchApp,
  makeTempDir,
  repoRoot,
  WebDriverError,
} from "../lib/harness.mjs";
import { encodePng } from "../lib/png.mjs";
import { decodeXwd } from "../lib/xwd.mjs";

// Language servers in the real window: clangd and pylsp as installed, and a fake server that
// misbehaves (crashes, floods diagnostics) put in place of rust-analyzer and gopls through the
// preference languageServers.

const fakeServer = path.join(repoRoot, "e2e/lib/fakeLanguageServer.mjs");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function write(folder, files) {
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    fs.writeFileSync(path.join(folder, name), text);
  }
}

function cppProject(folder) {
  const cpp = path.join(folder, "cpp");
  write(cpp, {
    "util.h": "// Helpers.\n#pragma once\nint helper(int x);\n",
    "util.cpp": '#include "util.h"\n\nint helper(int x) { return x * 2; }\n',
    "main.cpp":
      '#include "util.h"\n#include <vector>\n\nint main() {\n  int total = helper(2);\n  undefined_call(total);\n  return 0;\n}\n',
  });
  const entry = (file) => ({
    directory: cpp,
    file: path.join(cpp, file),
    arguments: ["c++", "-std=c++17", "-c", file],
  });
  fs.writeFileSync(
    path.join(cpp, "compile_commands.json"),
    JSON.stringify([entry("main.cpp"), entry("util.cpp")]),
  );
  return cpp;
}

/** Opens a folder through the explorer's button, the dialog answered with it. */
async function openFolder(app, folder) {
  fs.writeFileSync(
    path.join(app.dataDir, "automation-dialog-replies.json"),
    JSON.stringify([folder]),
  );
  await app.waitFor('return document.querySelector(".open-folder-button")', {
    what: "the explorer",
  });
  await app.click(".open-folder-button");
  await app.waitFor(
    `return window.__veltrane.getState().root === ${JSON.stringify(folder)}`,
    {
      what: "the opened folder",
    },
  );
}

/** Opens a file as a person does from the explorer, and waits for its editor. */
async function openFile(app, file) {
  await app.execute(
    `return window.__veltrane.actions.tabs.openPath(${JSON.stringify(file)})`,
  );
  await app.waitForEditorReady();
  await app.waitFor(
    `const s = window.__veltrane.getState();
     const editor = window.__veltrane.editor();
     return s.tabs.find((t) => t.id === s.activeTabId)?.path === ${JSON.stringify(file)} &&
       editor?.getModel()?.uri.path === ${JSON.stringify(file)};`,
    { what: `${path.basename(file)} in the editor` },
  );
}

/** Puts the caret at a line and column (as a click there would). */
async function caret(app, lineNumber, column) {
  await app.execute(
    `const editor = window.__veltrane.editor();
     editor.setPosition({ lineNumber: ${lineNumber}, column: ${column} });
     editor.focus();`,
  );
}

// A new line after main.cpp's line 4 with "std::vec" typed, until the completions offer vector.
async function typeStdVec(app) {
  await caret(app, 4, 13);
  await app.press([Key.Enter]);
  await app.typeKeys("  std::vec");
  await app.waitFor(
    `return [...document.querySelectorAll(".suggest-widget.visible .monaco-list-row")]
       .some((row) => row.textContent.includes("vector"))`,
    { what: "vector among the completions", timeout: 15000 },
  );
}

/** The widget lies within the editor's box: nothing of it over the sidebar or past the window. */
async function assertInsideEditor(app, selector) {
  const boxes = await app.execute(
    `const widget = [...document.querySelectorAll(arguments[0])].find((e) => e.offsetWidth > 0);
     const editor = document.querySelector(".monaco-editor");
     if (!widget || !editor) return null;
     const w = widget.getBoundingClientRect();
     const e = editor.getBoundingClientRect();
     return { widget: [w.left, w.right], editor: [e.left, e.right] };`,
    selector,
  );
  assert.ok(boxes, `${selector} is shown`);
  assert.ok(
    boxes.widget[0] >= boxes.editor[0] - 1 &&
      boxes.widget[1] <= boxes.editor[1] + 1,
    `${selector} within the editor: ${JSON.stringify(boxes)}`,
  );
}

async function alertText(app) {
  try {
    return await app.send("GET", "/alert/text");
  } catch (error) {
    if (error instanceof WebDriverError && /no such alert/.test(error.message))
      return null;
    throw error;
  }
}

/** The status bar's language server item as drawn. */
const statusServerText = (app) =>
  app.execute(
    `return document.querySelector(".status-server")?.textContent ?? null`,
  );

/** Rests the pointer over a line and column of the editor; the hover's text once shown. */
async function hoverAt(app, lineNumber, column, expected) {
  const target = await app.execute(`
    const editor = window.__veltrane.editor();
    const at = editor.getScrolledVisiblePosition({ lineNumber: ${lineNumber}, column: ${column} });
    const box = editor.getDomNode().getBoundingClientRect();
    return { x: Math.round(box.left + at.left), y: Math.round(box.top + at.top + at.height / 2) };`);
  await app.send("POST", "/actions", {
    actions: [
      {
        type: "pointer",
        id: "mouse",
        actions: [
          { type: "pointerMove", x: target.x - 30, y: target.y },
          { type: "pointerMove", x: target.x, y: target.y, duration: 100 },
        ],
      },
    ],
  });
  await app.send("DELETE", "/actions");
  return app.waitFor(
    `const hover = [...document.querySelectorAll(".monaco-hover")].find(
       (node) => node.getBoundingClientRect().height > 0 &&
         node.textContent.includes(${JSON.stringify(expected)}));
     return hover ? hover.textContent : null;`,
    { what: `the hover with ${expected}`, timeout: 15000 },
  );
}

const serverState = (app, id) =>
  app.execute(
    `return window.__veltrane.getState().lspStatus[${JSON.stringify(id)}] ?? null`,
  );

/** The whole screen (the window and any dialog over it) as a PNG under e2e/artifacts. */
function screenGrab(name) {
  const image = decodeXwd(
    execFileSync("xwd", ["-root", "-silent"], { maxBuffer: 256 << 20 }),
  );
  fs.mkdirSync(artifacts, { recursive: true });
  fs.writeFileSync(path.join(artifacts, `${name}.png`), encodePng(image));
}

describe("language servers", () => {
  let app;
  let project;
  let cpp;
  let crashLog;
  before(async () => {
    project = makeTempDir("veltrane-lsp-");
    cpp = cppProject(project);
    write(project, {
      "py/a.py":
        'from b import greet\n\n\ndef total(values):\n    return sum(values)\n\n\nprint(greet("x", 2))\nprint(undefined_name)\n',
      "py/b.py":
        'def greet(name: str, times: int) -> str:\n    """Say hello."""\n    return name * times\n',
      "crash/main.rs": "fn main() {}\n",
      "flood/main.go": "package main\n",
    });
    crashLog = path.join(project, "crash-starts.log");
    app = await launchApp();
    await app.execute(
      `window.__veltrane.actions.languageServers.setLanguageServers(${JSON.stringify(
        {
          "rust-analyzer": ["node", fakeServer, "exit", crashLog],
          gopls: ["node", fakeServer, "flood"],
        },
      )})`,
    );
    await openFolder(app, project);
  });
  after(async () => {
    await app?.close();
  });

  test("C++: an undefined call is a problem within 10 s, in the panel and the status bar", async () => {
    await openFile(app, path.join(cpp, "main.cpp"));
    await app.click(".status-problems");
    const started = Date.now();
    await app.waitFor(
      `return [...document.querySelectorAll(".problem-row")]
         .some((row) => row.textContent.includes("undefined_call"))`,
      { what: "the undefined call in the problems panel", timeout: 10000 },
    );
    console.log(`diagnostic shown after ${Date.now() - started} ms`);
    assert.match(await app.text(".status-problems"), /^[1-9]\d* Problems$/);
    assert.equal((await serverState(app, "clangd")).phase, "running");
    assert.equal(await statusServerText(app), "clangd");
    await app.screenshot("lsp-problems");
  });

  test("C++: completion after std::vec offers vector", async () => {
    await typeStdVec(app);
    await app.screenshot("lsp-completion");
    await app.press([Key.Escape]);
    // Undo takes the typed text back out for the next test.
    const original = fs.readFileSync(path.join(cpp, "main.cpp"), "utf8");
    for (let i = 0; i < 6; i++) {
      const text = await app.execute(
        "return window.__veltrane.editor().getModel().getValue()",
      );
      if (text === original) break;
      await app.press([Key.Control, "z"]);
    }
    assert.equal(
      await app.execute(
        "return window.__veltrane.editor().getModel().getValue()",
      ),
      original,
    );
  });

  test("C++: go to definition opens the other file at its line", async () => {
    await caret(app, 5, 16); // on helper
    await app.press([Key.F12]);
    const place = await app.waitFor(
      `const s = window.__veltrane.getState();
       const tab = s.tabs.find((t) => t.id === s.activeTabId);
       const editor = window.__veltrane.editor();
       if (!tab || !/util\\.(h|cpp)$/.test(tab.path)) return null;
       if (editor?.getModel()?.uri.path !== tab.path) return null;
       return { file: tab.path, line: editor.getPosition().lineNumber };`,
      { what: "util.h or util.cpp in the editor", timeout: 15000 },
    );
    assert.equal(place.line, 3, `${place.file} at the line of helper`);
  });

  test("C++: the outline lists the server's symbols", async () => {
    await openFile(app, path.join(cpp, "main.cpp"));
    await app.click('.activity-button[aria-label="Структура кода"]');
    const rows = await app.waitFor(
      `const rows = [...document.querySelectorAll(".outline-row")]
         .map((row) => row.textContent + "@" + row.dataset.line);
       return rows.length > 0 ? rows : null;`,
      { what: "the outline's rows", timeout: 10000 },
    );
    // The lines' own outline knows no C++ function; the server does.
    assert.deepEqual(rows, ["main:4@4"]);
    await app.screenshot("lsp-outline");
    await app.click('.activity-button[aria-label="Файлы"]');
  });

  test("Python: an undefined name is reported, hover shows a signature", async () => {
    const a = path.join(project, "py/a.py");
    await openFile(app, a);
    await app.waitFor(
      `return [...document.querySelectorAll(".problem-row")]
         .some((row) => row.textContent.includes("undefined name 'undefined_name'"))`,
      { what: "the undefined name in the problems panel", timeout: 20000 },
    );
    const hover = await hoverAt(app, 8, 9, "greet(");
    assert.match(hover, /greet\(name: str, times: int\) -> str/);
    await app.screenshot("lsp-hover");
    await app.press([Key.Escape]);
  });

  test("Python: rename across an open and a closed file, after confirming the closed one", async () => {
    const a = path.join(project, "py/a.py");
    const b = path.join(project, "py/b.py");
    await caret(app, 8, 9);
    await app.press([Key.F2]);
    await app.waitFor(
      'return document.activeElement?.classList.contains("rename-input")',
      {
        what: "the rename box with the keyboard focus",
      },
    );
    await app.press([Key.Control, "a"]);
    await app.typeKeys("welcome");
    await app.press([Key.Enter]);
    let question = null;
    const deadline = Date.now() + 15000;
    while (question === null && Date.now() < deadline) {
      question = await alertText(app);
      if (question === null) await sleep(100);
    }
    assert.ok(question, "the confirmation of the closed file");
    // Named from the open folder.
    assert.ok(
      question.split("\n").includes("py/b.py"),
      `the question names b.py: ${question}`,
    );
    assert.ok(!question.includes("a.py"), "the open file is not asked about");
    screenGrab("lsp-rename-dialog");
    await app.send("POST", "/alert/accept", {});
    await app.waitFor(
      `return window.__veltrane.editor().getModel().getValue().includes('print(welcome("x", 2))')`,
      { what: "the rename in the open document" },
    );
    const deadlineDisk = Date.now() + 5000;
    while (
      !fs.readFileSync(b, "utf8").startsWith("def welcome(") &&
      Date.now() < deadlineDisk
    ) {
      await sleep(100);
    }
    assert.match(
      fs.readFileSync(b, "utf8"),
      /^def welcome\(name: str, times: int\) -> str:/,
    );
    // The open document's change is one step to undo, and not yet saved.
    assert.match(fs.readFileSync(a, "utf8"), /greet/);
    await app.press([Key.Control, "z"]);
    await app.waitFor(
      `return window.__veltrane.editor().getModel().getValue().includes('print(greet("x", 2))')`,
      { what: "the rename undone in the open document" },
    );
  });

  test("a server that keeps exiting is restarted, then given up with one message", async () => {
    await openFile(app, path.join(project, "crash/main.rs"));
    await app.waitFor(
      `return window.__veltrane.getState().lspStatus["rust-analyzer"]?.phase === "failed"`,
      { what: "the server given up", timeout: 20000 },
    );
    const starts = () =>
      fs.readFileSync(crashLog, "utf8").trim().split("\n").length;
    assert.equal(starts(), 3);
    await sleep(2500);
    assert.equal(starts(), 3, "no start after giving up");
    const { message } = await serverState(app, "rust-analyzer");
    assert.match(message, /stopped 3 times/);
    assert.equal(await statusServerText(app), message);
    assert.equal(
      await app.execute(
        `return document.querySelectorAll(".status-server").length`,
      ),
      1,
    );
    assert.equal(await alertText(app), null);
    assert.equal(
      await app.execute(
        `return document.querySelector(".notice-bar")?.textContent ?? null`,
      ),
      null,
    );
    await app.screenshot("lsp-failed");
  });

  test("a server flooding diagnostics leaves typing alone", async () => {
    await openFile(app, path.join(project, "flood/main.go"));
    await app.waitFor(
      `return window.__veltrane.getState().lspStatus.gopls?.phase === "running"`,
      {
        what: "the flooding server running",
        timeout: 15000,
      },
    );
    await app.waitFor(
      `return window.__veltrane.markers().some((m) => m.message.startsWith("flood"))`,
      { what: "the flood's markers", timeout: 10000 },
    );
    const typed =
      "// every key of this line arrives while the server floods 0123456789";
    await caret(app, 2, 1);
    await app.typeKeys(typed);
    const text = await app.waitFor(
      `const text = window.__veltrane.editor().getModel().getValue();
       return text.includes(${JSON.stringify(typed)}) ? text : null;`,
      { what: "all typed keys in the document", timeout: 5000 },
    );
    assert.equal(text, `package main\n${typed}`);
  });

  test("narrow window: problems, completion and hover still fit", async () => {
    await app.setWindowRect({ width: 860, height: 640 });
    await openFile(app, path.join(cpp, "main.cpp"));
    await app.waitFor(
      `return [...document.querySelectorAll(".problem-row")]
         .some((row) => row.textContent.includes("undefined_call"))`,
      { what: "the problems of main.cpp", timeout: 10000 },
    );
    await app.screenshot("lsp-problems-narrow");
    await typeStdVec(app);
    await app.screenshot("lsp-completion-narrow");
    await assertInsideEditor(app, ".suggest-widget.visible");
    await app.press([Key.Escape]);
    await openFile(app, path.join(project, "py/a.py"));
    assert.match(await hoverAt(app, 5, 13, "sum("), /sum\(/);
    await app.screenshot("lsp-hover-narrow");
    await assertInsideEditor(app, ".monaco-hover:not(.hidden)");
    await app.press([Key.Escape]);
  });

  test("the settings page lists the servers, turns one off and on, restarts it, and refuses a broken command", async () => {
    await app.setWindowRect({ width: 860, height: 640 });
    await openFile(app, path.join(project, "py/a.py"));
    await app.waitFor(
      `return document.querySelector(".status-server")?.textContent === "pylsp"`,
      { what: "pylsp in the status bar", timeout: 20000 },
    );
    await app.execute(
      'window.__veltrane.setState({ settingsOpen: true, settingsTab: "languageServers" })',
    );
    const row = (id) => `.lsp-server[data-server="${id}"]`;
    await app.waitFor(`return document.querySelector('${row("clangd")}')`, {
      what: "the servers listed",
    });
    assert.match(
      await app.text(`${row("clangd")} .lsp-server-where`),
      /^Найден: \/.*clangd/,
    );
    assert.match(
      await app.text(`${row("pylsp")} .lsp-server-where`),
      /^Найден: \/.*pylsp/,
    );
    await app.screenshot("settings-language-servers-860");

    // Off: its sessions end and its files have no server; on again: it serves them.
    await app.click(`${row("pylsp")} button[role="switch"]`);
    await app.waitFor(
      `return document.querySelector(".status-server") === null`,
      { what: "no server for a.py" },
    );
    assert.deepEqual(
      await app.execute(
        "return JSON.parse(localStorage.getItem('veltrane.languageServersOff'))",
      ),
      ["pylsp"],
    );
    await app.click(`${row("pylsp")} button[role="switch"]`);
    await app.waitFor(
      `return document.querySelector(".status-server")?.textContent === "pylsp"`,
      { what: "pylsp back", timeout: 20000 },
    );

    // A quote left open is said, and the command stays as it was.
    await app.click(`${row("pylsp")} .lsp-server-input`);
    await app.typeKeys('pylsp "-v');
    await app.press([Key.Enter]);
    assert.equal(
      await app.text(`${row("pylsp")} .lsp-server-error`),
      "Кавычка не закрыта",
    );
    assert.equal(
      await app.execute(
        "return window.__veltrane.getState().languageServers.pylsp ?? null",
      ),
      null,
      "pylsp keeps its built-in command",
    );
    // Restart: the server starts again and serves the file.
    await app.click(
      `${row("pylsp")} .lsp-server-command button[type="button"]`,
    );
    await app.waitFor(
      `return document.querySelector(".status-server")?.textContent === "pylsp"`,
      { what: "pylsp after the restart", timeout: 20000 },
    );
    await app.press([Key.Escape]);
    await app.setWindowRect({ width: 1320, height: 820 });
  });

  test("no script errors in the console", async () => {
    const errors = app.log
      .split("\n")
      .filter((line) => /CONSOLE .*ERROR|Unhandled/i.test(line));
    assert.deepEqual(errors, []);
  });
});

describe("a language server that is not installed", () => {
  let app;
  let bin;
  after(async () => {
    await app?.close();
    if (bin) fs.rmSync(bin, { recursive: true, force: true });
  });

  test("is said in the status bar's tooltip, with no error box", async () => {
    // Every program of the system but clangd.
    bin = makeTempDir("veltrane-path-");
    for (const name of fs.readdirSync("/usr/bin")) {
      if (name !== "clangd")
        fs.symlinkSync(path.join("/usr/bin", name), path.join(bin, name));
    }
    const project = makeTempDir("veltrane-lsp-missing-");
    const cpp = cppProject(project);
    app = await launchApp({ env: { PATH: bin } });
    await openFolder(app, project);
    await openFile(app, path.join(cpp, "main.cpp"));
    await app.waitFor(
      `return document.querySelector(".status-server")?.title ===
         "No language server for C++ found (clangd)"`,
      { what: "the tooltip of the missing server", timeout: 10000 },
    );
    assert.equal(await statusServerText(app), "clangd");
    assert.equal(await alertText(app), null);
    assert.equal(
      await app.execute(
        `return document.querySelector(".notice-bar")?.textContent ?? null`,
      ),
      null,
    );
    await app.screenshot("lsp-missing");
  });
});
