import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { Key, launchApp } from "../lib/harness.mjs";

const SAMPLE =
  '# Veltrane Studio 1.0\n\ndef greet(name):\n    return f"Hello, {name}!"\n\nprint(greet("Veltrane"))\n';

const luminance = ([r, g, b]) => (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
const editorBackground = `
  const element = document.querySelector(".monaco-editor .monaco-editor-background") ??
                  document.querySelector(".monaco-editor");
  return element && getComputedStyle(element).backgroundColor.match(/\\d+/g).slice(0, 3).map(Number);`;

describe("the code editor", () => {
  let app;
  before(async () => {
    app = await launchApp();
  });
  after(async () => {
    await app?.close();
  });

  test("mounts for hello.py with the sample text, and typing changes the document", async () => {
    await app.click('.document-tab[data-document-id="1"]');
    await app.waitForEditorReady();
    assert.equal(
      await app.execute("return window.__veltrane.editor().getValue()"),
      SAMPLE,
    );
    assert.equal(
      await app.execute("return window.__veltrane.getState().editorReady"),
      true,
    );
    await app.click(".monaco-editor .view-lines");
    await app.typeKeys("x = 1");
    const value = await app.waitFor(
      `const doc = window.__veltrane.getState().tabs.find((d) => d.id === 1);
       return doc.value.includes("x = 1") && doc.value;`,
      { timeout: 5000, what: "the typed text in the document" },
    );
    assert.equal(value.replace("x = 1", ""), SAMPLE);
  });

  test("typing on past the right edge of a line keeps the caret in view, every key in the line", async () => {
    await app.execute(
      `const editor = window.__veltrane.editor();
       editor.setPosition({ lineNumber: 1, column: 1000 });
       editor.focus();`,
    );
    const typed = " and the line goes on".repeat(8);
    await app.typeKeys(typed);
    // Whether the caret is inside the visible part of the text area.
    const caretInView = () =>
      app.execute(`
        const editor = window.__veltrane.editor();
        const caret = editor.getScrolledVisiblePosition(editor.getPosition());
        const { contentLeft, contentWidth } = editor.getLayoutInfo();
        return caret.left >= contentLeft && caret.left <= contentLeft + contentWidth;`);
    const line = await app.waitFor(
      `const line = window.__veltrane.editor().getModel().getLineContent(1);
       return line.endsWith(${JSON.stringify(typed)}) && line;`,
      { timeout: 10000, what: "every typed key in line 1" },
    );
    assert.equal(line, `# Veltrane Studio 1.0${typed}`);
    assert.equal(await caretInView(), true, "the caret in view");
    // The view scrolled sideways with the caret, and scrolled as far right as it goes, the end
    // of the line is still in it.
    const [left, rightmost] = await app.execute(`
      const editor = window.__veltrane.editor();
      const left = editor.getScrollLeft();
      editor.setScrollLeft(1e6);
      return [left, editor.getScrollLeft()];`);
    assert.ok(
      left > 0 && rightmost >= left,
      `scrolled sideways: ${left}, ${rightmost}`,
    );
    assert.equal(
      await caretInView(),
      true,
      "the line's end in view, scrolled fully right",
    );
    await app.execute(
      `const editor = window.__veltrane.editor();
       const end = editor.getModel().getLineMaxColumn(1);
       editor.executeEdits("test", [
         { range: { startLineNumber: 1, startColumn: 22, endLineNumber: 1, endColumn: end }, text: "" },
       ]);
       editor.setScrollLeft(0);`,
    );
  });

  test("a typed key changes its line in place; screen reader support follows the desktop and the setting", async () => {
    const support =
      "return window.__veltrane.editor().getRawOptions().accessibilitySupport";
    // The harness's desktop runs no screen reader: the editor leaves its hidden text field alone.
    await app.waitFor(
      "return window.__veltrane.getState().screenReaderRunning === false",
    );
    assert.equal(await app.execute(support), "off");

    // Monaco draws spaces as no-break spaces.
    const greetLine = `return [...document.querySelectorAll(".view-lines .view-line")]
      .find((line) => line.textContent.replaceAll("\\u00a0", " ").startsWith("def greet"));`;
    const lineCount = await app.execute(`
      const line = (() => { ${greetLine} })();
      line.keptNode = true;
      const editor = window.__veltrane.editor();
      editor.setPosition({ lineNumber: 3, column: 11 });
      editor.focus();
      return document.querySelectorAll(".view-lines .view-line").length;`);
    await app.typeKeys("full_");
    const after = await app.waitFor(
      `const line = (() => { ${greetLine} })();
       return line?.textContent.includes("full_name") &&
         { kept: line.keptNode === true, text: line.textContent.replaceAll("\\u00a0", " "), className: line.className,
           lines: document.querySelectorAll(".view-lines .view-line").length };`,
      { timeout: 5000, what: "the typed word on its line" },
    );
    assert.deepEqual(after, {
      kept: true,
      text: "def greet(full_name):",
      className: "view-line",
      lines: lineCount,
    });

    // The setting turns the support on regardless, and back to the desktop's answer.
    await app.execute(
      'window.__veltrane.setState({ settingsOpen: true, settingsTab: "editor" })',
    );
    await app.waitFor(
      'return document.querySelector(".settings-page")?.dataset.page === "editor"',
    );
    const choose = (value) =>
      app.execute(
        `const select = document.querySelector('.settings-page select[aria-label="Программа чтения с экрана"]');
         select.scrollIntoView({ block: "center" });
         const set = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set;
         set.call(select, "${value}");
         select.dispatchEvent(new Event("change", { bubbles: true }));`,
      );
    await choose("on");
    assert.equal(await app.execute(support), "on");
    assert.equal(
      await app.execute('return localStorage.getItem("veltrane.screenReader")'),
      "on",
    );
    await app.screenshot("settings-editor-screen-reader-1320");
    await app.setWindowRect({ width: 860, height: 820 });
    await app.screenshot("settings-editor-screen-reader-860");
    await app.setWindowRect({ width: 1320, height: 820 });
    await choose("auto");
    assert.equal(await app.execute(support), "off");
    await app.execute("window.__veltrane.setState({ settingsOpen: false })");
  });

  test("typed characters reach the document without changing the editor's hidden text field, unless a screen reader is served", async () => {
    const line5 =
      "return window.__veltrane.editor().getModel().getLineContent(5)";
    await app.execute(`
      const editor = window.__veltrane.editor();
      editor.setPosition({ lineNumber: 5, column: 1 });
      editor.focus();
      // The editor replaces its field when screen reader support changes: count on the document.
      window.__fieldInputs = 0;
      document.addEventListener(
        "input",
        (event) => event.target.classList?.contains("inputarea") && window.__fieldInputs++,
        true,
      );`);
    // The bracket closes itself as when the field took the key.
    await app.typeKeys("y = (1");
    await app.waitFor(`return (() => { ${line5} })() === "y = (1)"`, {
      timeout: 5000,
      what: "the typed text with its closing bracket",
    });
    assert.equal(await app.execute("return window.__fieldInputs"), 0);
    assert.equal(
      await app.execute(
        'return document.querySelector("textarea.inputarea").value',
      ),
      "",
    );

    // With screen reader support the field follows the text, so keys go through it as before.
    await app.execute('window.__veltrane.setState({ screenReader: "on" })');
    await app.typeKeys("z");
    await app.waitFor(`return (() => { ${line5} })() === "y = (1z)"`, {
      timeout: 5000,
      what: "the key typed through the field",
    });
    assert.ok((await app.execute("return window.__fieldInputs")) > 0);
    await app.execute('window.__veltrane.setState({ screenReader: "auto" })');
  });

  test("a key typed in a peek view's editor goes in at that editor's caret", async () => {
    await app.execute(
      `const state = window.__veltrane.getState();
       const value = "function total(a) {\\n  return a;\\n}\\n\\nconst sum = total(1);\\n";
       window.__veltrane.setState({ tabs: [...state.tabs, { id: 103, path: null, name: "peek.js", value, savedValue: "" }] });`,
    );
    await app.click('.document-tab[data-document-id="103"]');
    const line = (n) =>
      `return window.__veltrane.editor().getModel().getLineContent(${n})`;
    await app.waitFor(
      `return window.__veltrane.editor()?.getModel()?.uri.path.startsWith("/103/")`,
      {
        what: "peek.js in the editor",
      },
    );
    await app.execute(`
      const editor = window.__veltrane.editor();
      editor.setPosition({ lineNumber: 5, column: 14 });
      editor.focus();`);
    await app.press([Key.Shift, Key.F12]);
    // The peek shows the same document; its editor takes the click and the key.
    await app.waitFor(
      `const line = [...document.querySelectorAll(".reference-zone-widget .preview .view-line")]
         .find((element) => element.textContent.replaceAll("\\u00a0", " ").includes("return a;"));
       if (line) line.dataset.e2ePeekLine = "";
       return line !== undefined;`,
      // The JavaScript language service starts in a worker on first use: slow on a busy machine.
      { timeout: 120000, what: "the references peek with its preview" },
    );
    await app.click("[data-e2e-peek-line]");
    await app.typeKeys("Q");
    await app.waitFor(`return (() => { ${line(2)} })().includes("Q")`, {
      timeout: 5000,
      what: "the key on the peek's line",
    });
    assert.equal(await app.execute(line(5)), "const sum = total(1);");
    await app.press([Key.Escape]);
  });

  test("Ctrl + wheel moves the font size by one and stops at 32", async () => {
    await app.execute("window.__veltrane.setState({ fontSize: 30 })");
    const sizes = [];
    for (let i = 0; i < 3; i++) {
      await app.wheel(".monaco-editor", -100, { ctrlKey: true });
      sizes.push(
        await app.execute("return window.__veltrane.getState().fontSize"),
      );
    }
    await app.wheel(".monaco-editor", 100, { ctrlKey: true });
    sizes.push(
      await app.execute("return window.__veltrane.getState().fontSize"),
    );
    assert.deepEqual(sizes, [31, 32, 32, 31]);
    assert.equal(
      await app.execute('return localStorage.getItem("veltrane.fontSize")'),
      "31",
    );
  });

  test("the theme frost turns the editor light at once", async () => {
    const before = await app.execute(editorBackground);
    assert.ok(luminance(before) < 0.3, `dark before: ${before}`);
    await app.execute('window.__veltrane.setState({ theme: "frost" })');
    const light = await app.waitFor(
      `const rgb = (() => { ${editorBackground} })();
       return rgb && (0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2]) / 255 > 0.6 && rgb;`,
      { timeout: 2000, what: "a light editor background" },
    );
    assert.ok(luminance(light) > 0.6);
  });

  test("a JSON document with a trailing comma gets markers from the JSON worker", async () => {
    await app.execute(`
      const state = window.__veltrane.getState();
      const doc = { id: 99, path: null, name: "broken.json", value: '{\\n  "a": 1,\\n}\\n', savedValue: "" };
      window.__veltrane.setState({ tabs: [...state.tabs, doc] });`);
    await app.click('.document-tab[data-document-id="99"]');
    const markers = await app.waitFor(
      "const m = window.__veltrane.markers(); return m.length > 0 && m",
      {
        timeout: 15000,
        what: "JSON markers",
      },
    );
    assert.ok(
      markers.some((m) => m.startLineNumber >= 2),
      JSON.stringify(markers),
    );
  });

  test("a large JavaScript document keeps its colours without the language service; a small one gets it back", async () => {
    // A document of `head` followed by `line` repeated `count` times.
    const show = async (id, name, head = "", line = "", count = 0) => {
      await app.execute(
        `const [id, name, head, line, count] = arguments;
         const state = window.__veltrane.getState();
         if (!state.tabs.some((d) => d.id === id)) {
           const value = head + line.repeat(count);
           window.__veltrane.setState({ tabs: [...state.tabs, { id, path: null, name, value, savedValue: "" }] });
         }`,
        id,
        name,
        head,
        line,
        count,
      );
      await app.click(`.document-tab[data-document-id="${id}"]`);
      await app.waitFor(
        `return window.__veltrane.editor()?.getModel()?.uri.path.startsWith("/${id}/")`,
        {
          what: `${name} in the editor`,
        },
      );
    };
    const syntaxMarkers = `const m = window.__veltrane.markers(); return m.length > 0 && [...new Set(m.map((x) => x.startLineNumber))]`;
    // The first line is broken in both; the large one has 20,000 more lines.
    await show(101, "small.js", "const = 1;\nlet x = 2;\n");
    assert.deepEqual(
      await app.waitFor(syntaxMarkers, {
        timeout: 120000,
        what: "syntax markers",
      }),
      [1],
    );

    await show(
      102,
      "large.js",
      "const = 1;\n",
      "let value = 2; // note\n",
      20000,
    );
    const colours = await app.waitFor(
      `const spans = [...document.querySelectorAll(".monaco-editor .view-line span span")];
       const colour = (text) => { const s = spans.find((e) => e.textContent.replace(/\u00a0/g, " ").trim() === text); return s && getComputedStyle(s).color; };
       const [keyword, name, comment] = [colour("let"), colour("value"), colour("// note")];
       return keyword && name && comment && [keyword, name, comment];`,
      { what: "coloured tokens in the large document" },
    );
    assert.equal(
      new Set(colours).size,
      3,
      `keyword, identifier and comment colours: ${colours}`,
    );
    assert.equal(await app.text(".status-language"), "javascript");
    // Validation would have answered for the small document by now.
    await new Promise((resolve) => setTimeout(resolve, 3000));
    assert.deepEqual(
      await app.execute("return window.__veltrane.markers()"),
      [],
    );

    await show(101, "small.js");
    assert.deepEqual(
      await app.waitFor(syntaxMarkers, {
        timeout: 120000,
        what: "syntax markers again",
      }),
      [1],
    );
  });

  test("no script or worker errors in the console", async () => {
    const errors = app.log
      .split("\n")
      .filter((line) => /CONSOLE .*ERROR|Worker|Unhandled/i.test(line));
    assert.deepEqual(errors, []);
  });
});
