import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import {
  descendantPids,
  Key,
  launchApp,
  makeTempDir,
} from "../lib/harness.mjs";

// A project folder with a few files and many matching lines.
function makeProject() {
  const root = fs.realpathSync(makeTempDir("veltrane-search-"));
  const lines = Array.from({ length: 40 }, (_, n) => `line ${n + 1}`);
  lines[26] = "const needle = 'found on line 27';";
  fs.writeFileSync(path.join(root, "target.js"), lines.join("\n") + "\n");
  fs.mkdirSync(path.join(root, "src"));
  for (let f = 1; f <= 4; f++) {
    const text = Array.from(
      { length: 40 },
      (_, n) =>
        `    export const widget${n} = createWidget({ label: "widget ${n}", size: ${n * f} }); // a rather long line that will not fit`,
    );
    fs.writeFileSync(
      path.join(root, "src", `widgets-module-with-a-long-name-${f}.ts`),
      text.join("\n"),
    );
  }
  return root;
}

const state = (app, expression) =>
  app.execute(`return window.__veltrane.getState().${expression}`);

async function runInTerminal(app, command) {
  await app.execute(
    `const input = document.querySelector(".terminal-input"); input.focus();`,
  );
  await app.type(".terminal-input", command);
  await app.press([Key.Enter]);
}

describe("search and terminal", () => {
  let app;
  let root;
  before(async () => {
    root = makeProject();
    app = await launchApp();
    await app.setWindowRect({ width: 1320, height: 820 });
    await app.execute(
      `window.__veltrane.setState(${JSON.stringify({ root, sidebar: true, homeVisible: false })})`,
    );
  });
  after(async () => {
    await app?.close();
  });

  test("a search of a real folder lists its matches; a click opens the file at the line", async () => {
    // As a person does: the shortcut, then the query at once, while the view is still loading
    // (and the editor of the shown document too).
    await app.press([Key.Control, Key.Shift, "f"]);
    await app.typeKeys("needle");
    await app.waitFor(
      'return document.querySelector(".search-input")?.value === "needle"',
      { what: "the typed query in the search box" },
    );
    assert.equal(
      await state(app, "searchResults.length"),
      0,
      "typing does not search",
    );
    await app.press([Key.Enter]);
    await app.waitFor(
      'return document.querySelectorAll(".search-match").length === 1',
      {
        what: "one match",
      },
    );
    const place =
      'return document.querySelector(".search-match-place").textContent';
    assert.equal(await app.execute(place), "target.js:27");
    await app.click(".search-match");
    const file = path.join(root, "target.js");
    await app.waitFor(
      `const s = window.__veltrane.getState();
       const doc = s.tabs.find((d) => d.id === s.activeTabId);
       return doc && doc.path === ${JSON.stringify(file)};`,
      { what: "target.js as the active tab" },
    );
    await app.waitForEditorReady();
    const line = await app.waitFor(
      `const editor = window.__veltrane.editor();
       const line = editor && editor.getPosition().lineNumber;
       return line === 27 && line;`,
      { timeout: 10000, what: "the cursor on line 27" },
    );
    assert.equal(line, 27);
  });

  test("the search view with many matches", async () => {
    await app.execute('window.__veltrane.setState({ searchQuery: "" })');
    await app.type(".search-input", "widget");
    await app.click(".search-button");
    const count = await app.waitFor(
      'const n = document.querySelectorAll(".search-match").length; return n > 100 && n;',
      { what: "more than 100 matches" },
    );
    assert.ok(count > 100);
    await app.screenshot("search-many-1320");
    await app.setWindowRect({ width: 860, height: 820 });
    await app.screenshot("search-many-860");
    await app.setWindowRect({ width: 1320, height: 820 });
  });

  test("a command's standard output, standard error and exit code", async () => {
    await app.execute("window.__veltrane.setState({ terminalOpen: true })");
    await app.waitFor('return document.querySelector(".terminal-input")', {
      what: "the terminal",
    });
    await runInTerminal(app, "printf 'a\\n'; printf 'b\\n' >&2; exit 3");
    const output = await app.waitFor(
      `const text = document.querySelector(".terminal-output").textContent;
       return text.includes("[exit 3]") && text;`,
      { what: "the exit line" },
    );
    assert.ok(
      output.endsWith(
        `\n${root}> printf 'a\\n'; printf 'b\\n' >&2; exit 3\na\nb\n\n[exit 3]\n`,
      ),
      output,
    );
    assert.equal(await state(app, "commandRunning"), false);
  });

  test("Stop ends a command that would run on, and the next command runs", async () => {
    await runInTerminal(app, "sleep 100");
    await app.waitFor('return document.querySelector(".terminal-stop")', {
      what: "the Stop button",
    });
    assert.equal(
      await app.execute(
        'return document.querySelector(".terminal-input").disabled',
      ),
      true,
    );
    const sleepers = () =>
      descendantPids(app.appPid).filter((pid) => {
        try {
          return fs
            .readFileSync(`/proc/${pid}/cmdline`, "utf8")
            .startsWith("sleep\x00100");
        } catch {
          return false;
        }
      });
    assert.equal(sleepers().length, 1);
    await app.click(".terminal-stop");
    await app.waitFor(
      'return document.querySelector(".terminal-output").textContent.endsWith("> sleep 100\\n\\n[exit ?]\\n")',
      { timeout: 5000, what: "[exit ?] after Stop" },
    );
    assert.deepEqual(sleepers(), []);
    await runInTerminal(app, "echo next");
    await app.waitFor(
      'return document.querySelector(".terminal-output").textContent.endsWith("> echo next\\nnext\\n\\n[exit 0]\\n")',
      { what: "the next command's output" },
    );
  });

  test("the terminal with a long transcript", async () => {
    await runInTerminal(
      app,
      "seq 1 200; printf '%0300d\\n' 7; echo 'a long line: " +
        "word ".repeat(60) +
        "'",
    );
    await app.waitFor(
      'return document.querySelector(".terminal-output").textContent.includes("[exit 0]\\n") && !window.__veltrane.getState().commandRunning',
      { what: "the long output" },
    );
    await app.execute(
      'document.querySelector(".terminal-output").scrollTop = 1e9',
    );
    await app.screenshot("terminal-long-1320");
    await app.setWindowRect({ width: 860, height: 820 });
    await app.screenshot("terminal-long-860");
  });
});
