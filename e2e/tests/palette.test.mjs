import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { Key, launchApp, makeTempDir } from "../lib/harness.mjs";

// The command palette, quick open, the window's shortcuts, the status bar and the problems panel.

const state = (expression) =>
  `return window.__veltrane.getState().${expression}`;

describe("palette, shortcuts and problems", () => {
  let app;
  let project;

  before(async () => {
    project = makeTempDir("veltrane-e2e-palette-");
    fs.mkdirSync(path.join(project, "src", "lib"), { recursive: true });
    fs.mkdirSync(path.join(project, "config"));
    fs.writeFileSync(
      path.join(project, "package.json"),
      '{ "name": "demo" }\n',
    );
    fs.writeFileSync(path.join(project, "config", "app.json"), "{}\n");
    fs.writeFileSync(path.join(project, "notes.txt"), "first line\n");
    fs.writeFileSync(
      path.join(project, "src", "bad.ts"),
      'export function twice(n: number): number {\n  return n * 2;\n}\n\nconst count: number = "three";\nexport { count };\n',
    );
    fs.writeFileSync(
      path.join(project, "src", "lib", "style.css"),
      ".a {\n  colr: red;\n}\n.b {\n}\n.c {\n  color: ;\n}\n",
    );
    app = await launchApp();
    await app.setWindowRect({ width: 1320, height: 820 });
    // The open folder, as the explorer sets it.
    await app.executeAsync(
      `const [root, done] = arguments;
       window.webkit.messageHandlers.invoke.postMessage({ cmd: "list_project", args: { root } })
         .then((tree) => { window.__veltrane.setState({ root, tree }); done(true); });`,
      project,
    );
  });
  after(async () => {
    await app?.close();
  });

  const openFile = async (relative) => {
    const file = path.join(project, relative);
    await app.execute(
      `const [file] = arguments;
       const s = window.__veltrane.getState();
       const open = s.tabs.find((d) => d.path === file);
       if (open) window.__veltrane.setState({ activeTabId: open.id, homeVisible: false });`,
      file,
    );
    if (
      !(await app.execute(
        `return window.__veltrane.getState().tabs.some((d) => d.path === arguments[0])`,
        file,
      ))
    ) {
      // Quick open reads the file into a new tab.
      await app.press([Key.Control, "p"]);
      await app.typeKeys(relative.split("/").pop());
      await app.press([Key.Enter]);
    }
    await app.waitFor(
      `const s = window.__veltrane.getState();
       const doc = s.tabs.find((d) => d.id === s.activeTabId);
       return doc && doc.path === ${JSON.stringify(file)} && !s.homeVisible &&
              document.documentElement.dataset.editorReady === "true";`,
      { timeout: 20000, what: `the editor of ${relative}` },
    );
    await app.waitFor(
      `const e = window.__veltrane.editor(); return e && e.getModel().uri.path === ${JSON.stringify(file)};`,
      { timeout: 10000, what: "the editor's model" },
    );
  };

  test("Ctrl+Shift+P opens the commands, typing filters them and Enter runs the highlighted one", async () => {
    await app.press([Key.Control, Key.Shift, "p"]);
    await app.waitFor(
      `return document.activeElement?.classList.contains("palette-input")`,
      {
        what: "the focused palette input",
      },
    );
    assert.equal(await app.execute(state("paletteMode")), "commands");
    const accessible = await app.execute(`
      const input = document.querySelector(".palette-input");
      const dialog = document.querySelector('[role="dialog"]');
      const active = document.getElementById(input.getAttribute("aria-activedescendant"));
      return { input: input.getAttribute("aria-label"), dialog: dialog.getAttribute("aria-label"),
               placeholder: input.placeholder, rows: document.querySelectorAll('[role="option"]').length,
               active: active?.getAttribute("aria-selected"), activeText: active?.textContent };`);
    assert.deepEqual(accessible, {
      input: "Палитра команд",
      dialog: "Палитра команд",
      placeholder: "Палитра команд",
      rows: 53,
      active: "true",
      activeText: "Новый файлCtrl+N",
    });
    await app.screenshot("palette-commands");

    await app.typeKeys("git");
    const rows = await app.execute(
      `return [...document.querySelectorAll(".palette-row .palette-label")].map((e) => e.textContent)`,
    );
    assert.deepEqual(rows.slice(0, 3), [
      "Git: статус",
      "Git: показать изменения",
      "Git: переключить ветку…",
    ]);
    assert.ok(
      rows.every((row) => row.startsWith("Git: ")),
      rows.join(", "),
    );
    await app.typeKeys("\uE003\uE003\uE003problems");
    await app.press(["\uE015"]); // Arrow Down past the only row stays on it
    assert.equal(await app.execute(state("paletteIndex")), 0);
    assert.equal(await app.execute(state("problemsOpen")), false);
    await app.press([Key.Enter]);
    assert.equal(await app.execute(state("paletteMode")), null);
    assert.equal(await app.execute(state("paletteQuery")), "");
    assert.equal(await app.execute(state("problemsOpen")), true);
    await app.waitFor(`return document.querySelector(".problems-panel")`, {
      what: "the problems panel",
    });
    assert.equal(
      await app.text(".problems-empty"),
      "Пока ошибок не найдено. Не для всех языков доступна диагностика.",
    );
    await app.click(".problems-close");
    assert.equal(await app.execute(state("problemsOpen")), false);
  });

  test("a press on the backdrop closes the palette, one on the dialog does not", async () => {
    await app.press([Key.Control, "k"]);
    assert.equal(await app.execute(state("paletteMode")), "files");
    await app.click(".palette-entry");
    assert.equal(await app.execute(state("paletteMode")), "files");
    await app.execute(`
      const backdrop = document.querySelector(".palette-backdrop");
      backdrop.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, clientX: 5, clientY: 5 }));`);
    assert.equal(await app.execute(state("paletteMode")), null);
  });

  test("Ctrl+P inside the editor opens quick open, and Escape in the editor closes it", async () => {
    await openFile("notes.txt");
    await app.click(".monaco-editor .view-lines");
    await app.press([Key.Control, "p"]);
    assert.equal(await app.execute(state("paletteMode")), "files");
    await app.waitFor(
      `return document.activeElement?.classList.contains("palette-input")`,
      {
        what: "the focused palette input",
      },
    );
    await app.typeKeys(".json");
    const rows = await app.execute(
      `return [...document.querySelectorAll(".palette-row")].map((e) => [
         e.querySelector(".palette-label").textContent, e.querySelector(".palette-hint").textContent])`,
    );
    assert.deepEqual(rows, [
      ["app.json", path.join(project, "config", "app.json")],
      ["package.json", path.join(project, "package.json")],
    ]);
    await app.screenshot("palette-files");
    // The focus goes back into the editor while the palette stays open; Escape there closes it.
    await app.execute("window.__veltrane.editor().focus()");
    assert.equal(
      await app.execute(
        `return document.activeElement?.closest(".monaco-editor") !== null`,
      ),
      true,
    );
    await app.press([Key.Escape]);
    assert.equal(await app.execute(state("paletteMode")), null);
    // Ctrl+Shift+P from the editor opens the commands.
    await app.execute("window.__veltrane.editor().focus()");
    await app.press([Key.Control, Key.Shift, "p"]);
    assert.equal(await app.execute(state("paletteMode")), "commands");
    await app.press([Key.Escape]);
    assert.equal(await app.execute(state("paletteMode")), null);
  });

  test("Ctrl+S in the editor saves the file, and the web view opens nothing of its own", async () => {
    await openFile("notes.txt");
    await app.execute(`
      window.__lastKey = null;
      window.addEventListener("keydown", (e) => { window.__lastKey = { key: e.key, prevented: e.defaultPrevented }; });`);
    await app.click(".monaco-editor .view-lines");
    await app.typeKeys("saved ");
    await app.press([Key.Control, "s"]);
    const file = path.join(project, "notes.txt");
    const deadline = Date.now() + 10000;
    while (
      !fs.readFileSync(file, "utf8").includes("saved ") &&
      Date.now() < deadline
    )
      await new Promise((resolve) => setTimeout(resolve, 100));
    assert.match(fs.readFileSync(file, "utf8"), /saved /);
    assert.deepEqual(await app.execute("return window.__lastKey"), {
      key: "s",
      prevented: true,
    });
    assert.equal((await app.send("GET", "/window/handles")).length, 1);
    await assert.rejects(app.send("GET", "/alert/text"), /no such alert/);
    assert.equal(
      await app.execute("return location.href"),
      "veltrane://app/index.html",
    );
  });

  test("an editor action the document's language lacks leaves a notice", async () => {
    await openFile("notes.txt");
    await app.press([Key.Control, Key.Shift, "p"]);
    await app.typeKeys("shift+alt+f");
    assert.deepEqual(
      await app.execute(
        `return [...document.querySelectorAll(".palette-label")].map((e) => e.textContent)`,
      ),
      ["Форматировать документ"],
    );
    await app.press([Key.Enter]);
    assert.deepEqual(await app.execute(state("notice")), {
      text: "Действие недоступно для текущего языка",
    });
    await app.execute("window.__veltrane.setState({ notice: null })");
  });

  test("a TypeScript error shows in the status count and the problems panel; its row moves the cursor", async () => {
    await openFile("src/bad.ts");
    const count = await app.waitFor(
      `const t = document.querySelector(".status-problems")?.textContent; return t !== "0 Problems" && t;`,
      // The TypeScript worker is large; on a busy machine its first answer takes a while.
      { timeout: 120000, what: "a problem in the status bar" },
    );
    assert.equal(count, "1 Problems");
    await app.execute(
      "window.__veltrane.editor().setPosition({ lineNumber: 1, column: 1 })",
    );
    await app.click(".status-problems");
    await app.waitFor(`return document.querySelector(".problem-row")`, {
      what: "a problem row",
    });
    const row = await app.execute(`
      const row = document.querySelector(".problem-row");
      return { text: row.textContent, colour: row.querySelector("svg").getAttribute("stroke") };`);
    assert.match(
      row.text,
      /^Строка 5: Type 'string' is not assignable to type 'number'\./,
    );
    assert.equal(row.colour, "#ffad9b");
    assert.equal(await app.text(".problems-title"), "Проблемы · 1");
    await app.click(".problem-row");
    assert.equal(
      await app.execute(
        "return window.__veltrane.editor().getPosition().lineNumber",
      ),
      5,
    );
    // The status bar follows the cursor in the frame after the move.
    await app.waitFor(
      `return window.__veltrane.getState().cursorPosition.line === 5 &&
         document.querySelector(".status-position").textContent === "Ln 5, Col 1"`,
      { what: "Ln 5, Col 1 in the status bar" },
    );
  });

  test("errors and warnings of a CSS file in the panel", async () => {
    await openFile("src/lib/style.css");
    if (!(await app.execute(state("problemsOpen"))))
      await app.click(".status-problems");
    const severities = await app.waitFor(
      `const p = window.__veltrane.getState().problems;
       return p.some((x) => x.severity === 8) && p.some((x) => x.severity === 4) && p.map((x) => x.severity);`,
      { timeout: 20000, what: "CSS errors and warnings" },
    );
    await app.waitFor(
      `return document.querySelectorAll(".problem-row").length === ${severities.length}`,
    );
    const colours = await app.execute(
      `return [...document.querySelectorAll(".problem-row svg")].map((s) => s.getAttribute("stroke"))`,
    );
    assert.deepEqual(
      colours,
      severities.map((s) => (s >= 8 ? "#ffad9b" : "#e9c884")),
    );
    await app.screenshot("problems-panel");
  });

  test("quick open on a 2,500-file tree draws at most 60 rows (prints the time per keystroke)", async () => {
    const figures = await app.executeAsync(`
      const done = arguments[0];
      const folders = Array.from({ length: 50 }, (_, i) => ({
        name: "pkg" + i, path: "/big/pkg" + i, directory: true,
        children: Array.from({ length: 49 }, (_, j) => ({
          name: "module" + j + (j % 3 ? ".ts" : ".json"), path: "/big/pkg" + i + "/module" + j + (j % 3 ? ".ts" : ".json"),
          directory: false, children: [] })) }));
      const saved = window.__veltrane.getState();
      window.__veltrane.setState({ root: "/big", tree: folders, paletteMode: "files", paletteQuery: "" });
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      (async () => {
        await frame();
        // The same frames without a query change: what a frame costs here anyway.
        const idle = [];
        for (let i = 0; i < 8; i++) {
          const start = performance.now();
          window.__veltrane.setState({ paletteIndex: 0 });
          await frame();
          idle.push(performance.now() - start);
        }
        const times = [];
        const rows = [];
        for (const query of ["m", "mo", "mod", "module1", "module19", ".json", "pkg4", "zzz"]) {
          const start = performance.now();
          window.__veltrane.setState({ paletteQuery: query, paletteIndex: 0 });
          await frame();
          times.push(performance.now() - start);
          rows.push(document.querySelectorAll(".palette-row").length);
        }
        window.__veltrane.setState({ root: saved.root, tree: saved.tree, paletteMode: null, paletteQuery: "" });
        done({ times, rows, idle });
      })();`);
    const ms = (list) => list.map((t) => t.toFixed(1)).join(", ");
    console.log(
      `quick open, 2,500 files: ms per keystroke incl. a frame ${ms(figures.times)}`,
    );
    console.log(`the same frames without a keystroke: ${ms(figures.idle)}`);
    assert.deepEqual(figures.rows, [60, 60, 60, 60, 50, 60, 60, 0]);
  });

  test("the status bar at 1320 px, and without the encoding and language when narrow", async () => {
    const shown = () =>
      app.execute(`return [...document.querySelectorAll(".status-items > *")]
        .filter((e) => getComputedStyle(e).display !== "none").map((e) => e.textContent)`);
    assert.deepEqual(await shown(), [
      "css",
      await app.text(".status-position"),
      "UTF-8",
      "Spaces: 2",
      await app.text(".status-problems"),
      "Midnight Aurora",
      "Версия 50.0.0",
    ]);
    await app.screenshot("statusbar-1320");
    // The window cannot be made narrower than its minimum; the bar is laid out as in a narrow one.
    for (const [width, hidden] of [
      [880, ["UTF-8"]],
      [760, ["UTF-8", "css"]],
    ]) {
      await app.execute(
        `document.querySelector(".status-bar").style.width = "${width}px"`,
      );
      const items = await shown();
      for (const text of hidden)
        assert.ok(!items.includes(text), `${width}: ${items}`);
      assert.ok(items.includes("Midnight Aurora"));
      await app.screenshot(`statusbar-${width}`);
    }
    await app.execute(`document.querySelector(".status-bar").style.width = ""`);
  });
});
