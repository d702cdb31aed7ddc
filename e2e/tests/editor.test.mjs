import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { launchApp } from "../lib/harness.mjs";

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
    assert.equal(await app.execute("return window.__veltrane.editor().getValue()"), SAMPLE);
    assert.equal(await app.execute("return window.__veltrane.getState().editorReady"), true);
    await app.click(".monaco-editor .view-lines");
    await app.typeKeys("x = 1");
    const value = await app.waitFor(
      `const doc = window.__veltrane.getState().tabs.find((d) => d.id === 1);
       return doc.value.includes("x = 1") && doc.value;`,
      { timeout: 5000, what: "the typed text in the document" },
    );
    assert.equal(value.replace("x = 1", ""), SAMPLE);
  });

  test("Ctrl + wheel moves the font size by one and stops at 32", async () => {
    await app.execute("window.__veltrane.setState({ fontSize: 30 })");
    const sizes = [];
    for (let i = 0; i < 3; i++) {
      await app.wheel(".monaco-editor", -100, { ctrlKey: true });
      sizes.push(await app.execute("return window.__veltrane.getState().fontSize"));
    }
    await app.wheel(".monaco-editor", 100, { ctrlKey: true });
    sizes.push(await app.execute("return window.__veltrane.getState().fontSize"));
    assert.deepEqual(sizes, [31, 32, 32, 31]);
    assert.equal(await app.execute('return localStorage.getItem("veltrane.fontSize")'), "31");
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
    const markers = await app.waitFor("const m = window.__veltrane.markers(); return m.length > 0 && m", {
      timeout: 15000,
      what: "JSON markers",
    });
    assert.ok(
      markers.some((m) => m.startLineNumber >= 2),
      JSON.stringify(markers),
    );
  });

  test("no script or worker errors in the console", async () => {
    const errors = app.log.split("\n").filter((line) => /CONSOLE .*ERROR|Worker|Unhandled/i.test(line));
    assert.deepEqual(errors, []);
  });
});
