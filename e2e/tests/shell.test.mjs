import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import {
  Key,
  alive,
  descendantPids,
  launchApp,
  makeTempDir,
} from "../lib/harness.mjs";

const SCREEN =
  'return document.querySelector(".shell-view .xterm-rows")?.textContent ?? ""';

describe("interactive terminals", () => {
  let app;
  let folder;
  before(async () => {
    folder = makeTempDir("veltrane-shell-");
    fs.mkdirSync(path.join(folder, "src"));
    fs.writeFileSync(
      path.join(folder, "src", "main.c"),
      "int main() {\n  return 0;\n  oops;\n}\n",
    );
    // A home without the user's start-up files: the shells start at once, the same everywhere.
    app = await launchApp({
      env: { HOME: makeTempDir("veltrane-shell-home-") },
    });
    await app.execute(
      `window.__veltrane.setState({ root: ${JSON.stringify(folder)} })`,
    );
  });
  after(async () => {
    await app?.close();
  });

  const waitForScreen = (text, what = text) =>
    app.waitFor(
      `${SCREEN.replace("return ", "return (")}).includes(${JSON.stringify(text)})`,
      {
        what: `"${what}" in the terminal`,
        timeout: 20000,
      },
    );

  test("a shell runs python3, shows colours, and keeps the window's Ctrl keys for itself", async () => {
    await app.execute("window.__veltrane.actions.terminal.openShell()");
    await app.waitFor(
      'return document.querySelector(".shell-view .xterm-helper-textarea")',
      {
        what: "the terminal",
      },
    );
    await app.waitFor(
      `${SCREEN.replace("return ", "return /[$#]\\s*$/.test(")})`,
      {
        what: "the shell's prompt",
        timeout: 20000,
      },
    );
    // Typed as a person types, into the focused terminal.
    await app.typeKeys("/usr/bin/python3 -q\n");
    await waitForScreen(">>>", "python's prompt");
    await app.typeKeys("print(6*7)\n");
    await waitForScreen("42");
    await app.typeKeys("exit()\n");
    await app.typeKeys("printf '\\033[31mred\\033[0m\\n'\n");
    const red = await app.waitFor(
      `const span = [...document.querySelectorAll(".shell-view .xterm-rows span")]
         .find((s) => s.textContent === "red");
       return span ? getComputedStyle(span).color : null;`,
      { what: "red text" },
    );
    const [r, g, b] = red.match(/\d+/g).map(Number);
    assert.ok(r > 150 && g < 100 && b < 100, `"red" is drawn in ${red}`);

    // Ctrl+P is the shell's (its history), not quick open.
    await app.press([Key.Control, "p"]);
    assert.equal(
      await app.execute("return window.__veltrane.getState().paletteMode"),
      null,
    );
    await app.typeKeys("\u0015"); // Ctrl+U empties the line again
  });

  test("Ctrl+` closes the panel from the shell and opens it again on the shell last used", async () => {
    await app.press([Key.Control, "`"]);
    await app.waitFor("return !window.__veltrane.getState().terminalOpen", {
      what: "the panel closed",
    });
    await app.click(".monaco-editor .view-lines, .home-page, body");
    await app.press([Key.Control, "`"]);
    // Typed at once, as a person does: the keys go to the shell.
    await app.typeKeys("echo back-in-$((6*7))\n");
    await waitForScreen("back-in-42", "the command typed after reopening");
    assert.equal(
      await app.execute(
        'return document.querySelector(".terminal-command-input, .terminal-input")',
      ),
      null,
      "the command line is not shown",
    );
  });

  test("with the setting on, Ctrl+` with no shell left starts one; the command line chosen stays", async () => {
    await app.execute(
      'window.__veltrane.setState({ settingsOpen: true, settingsTab: "terminal" })',
    );
    const toggle =
      '.settings-page button[role="switch"][aria-label="Открывать интерактивный терминал"]';
    await app.waitFor(`return document.querySelector('${toggle}')`, {
      what: "the terminal page's switch",
    });
    await app.click(toggle);
    await app.press([Key.Escape]);
    assert.equal(
      await app.execute(
        "return localStorage.getItem('veltrane.terminalShell')",
      ),
      "true",
    );
    // The shell of the first case ends; its tab is closed by the person.
    await app.typeKeys("exit\n");
    await app.waitFor(
      'return document.querySelector(".terminal-shell-tab.ended")',
      { what: "the ended shell's tab" },
    );
    await app.click(".terminal-shell-tab .terminal-tab-close");
    await app.press([Key.Control, "`"]);
    await app.waitFor("return !window.__veltrane.getState().terminalOpen", {
      what: "the panel closed",
    });
    await app.press([Key.Control, "`"]);
    await app.typeKeys("echo fresh-$((5*5))\n");
    await waitForScreen("fresh-25", "a new shell took the keys");
    assert.equal(
      await app.execute(
        "return window.__veltrane.getState().shells.filter((s) => s.status.state === 'running').length",
      ),
      1,
    );
  });

  test("a compiler's path:line opens the file at that line", async () => {
    await app.typeKeys("echo 'src/main.c:3:3: error: oops undeclared'\n");
    // The printed line, not the typed command that holds the same words.
    await app.waitFor(
      `return [...document.querySelectorAll(".shell-view .xterm-rows > div")]
         .some((r) => r.textContent.startsWith("src/main.c:3:3: error"))`,
      { what: "the compiler's line in the terminal" },
    );
    // The link is found under the pointer: move over the place, then click it.
    const target = await app.execute(`
      const rows = [...document.querySelectorAll(".shell-view .xterm-rows > div")];
      const row = rows.filter((r) => r.textContent.startsWith("src/main.c:3:3: error")).pop();
      const box = row.getBoundingClientRect();
      const cell = box.width / row.textContent.length;
      return { x: Math.round(box.left + cell * 4), y: Math.round(box.top + box.height / 2) };`);
    const pointer = (type, extra = {}) => ({ type, ...extra });
    await app.send("POST", "/actions", {
      actions: [
        {
          type: "pointer",
          id: "mouse",
          actions: [
            pointer("pointerMove", { x: target.x, y: target.y }),
            pointer("pause", { duration: 200 }),
            pointer("pointerDown", { button: 0 }),
            pointer("pointerUp", { button: 0 }),
          ],
        },
      ],
    });
    await app.send("DELETE", "/actions");
    await app.waitForEditorReady();
    const place = await app.waitFor(
      `const editor = window.__veltrane.editor();
       const state = window.__veltrane.getState();
       const tab = state.tabs.find((t) => t.id === state.activeTabId);
       return editor && tab && tab.path.endsWith("main.c") && editor.getPosition().lineNumber === 3
         ? tab.path : null;`,
      { what: "main.c open at line 3" },
    );
    assert.equal(place, path.join(folder, "src", "main.c"));
  });

  test("a flood of 50 MB leaves the editor typing, and closing the window ends the shell", async () => {
    await app.execute(
      "window.__veltrane.actions.terminal.showTerminalView(window.__veltrane.getState().shells[0].key)",
    );
    await app.execute(
      `document.querySelector(".shell-view .xterm-helper-textarea").focus()`,
    );
    await app.typeKeys(
      "head -c 50000000 /dev/zero | tr '\\0' 'x' | fold -w 200; echo FLOOD-DONE\n",
    );
    // Meanwhile the editor takes keys.
    await app.execute(
      "document.querySelector('.monaco-editor textarea').focus()",
    );
    const before = Date.now();
    await app.typeKeys("abc");
    const typed = await app.waitFor(
      `return window.__veltrane.editor().getModel().getValue().includes("abc")`,
      { what: "the keys typed in the editor", timeout: 20000 },
    );
    assert.ok(typed);
    console.log(
      `# three keys reached the editor in ${Date.now() - before} ms during the flood`,
    );

    const shells = descendantPids(app.appPid).filter((pid) => {
      try {
        return /^(ba|da|z)?sh$/.test(
          fs.readFileSync(`/proc/${pid}/comm`, "utf8").trim(),
        );
      } catch {
        return false;
      }
    });
    assert.ok(shells.length >= 1, "a shell runs");
    await app.close();
    const deadline = Date.now() + 5000;
    while (shells.some(alive) && Date.now() < deadline)
      await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(shells.filter(alive), [], "no shell outlives the window");
    app = null;
  });
});
