import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { launchApp, makeTempDir } from "../lib/harness.mjs";

const readStorage = (app, keys) =>
  app.execute(
    "return Object.fromEntries(arguments[0].map((k) => [k, localStorage.getItem(k)]))",
    keys,
  );

// Stores the given keys, reloads the page and waits until it is ready again.
async function reloadWith(app, entries) {
  await app.execute(
    "for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v)",
    entries,
  );
  await app.send("POST", "/refresh", {});
  await app.waitForAppReady();
}

describe("the page's local storage", () => {
  test("survives a restart of the program", async () => {
    const dataDir = makeTempDir();
    let app = await launchApp({ dataDir });
    try {
      await app.execute(
        'localStorage.setItem("e2e.kept", "кept across restarts")',
      );
      await app.execute("window.__veltrane.setState({ fontSize: 21 })");
      assert.equal(
        await app.execute('return localStorage.getItem("veltrane.fontSize")'),
        "21",
      );
    } finally {
      await app.close();
    }
    app = await launchApp({ dataDir });
    try {
      assert.equal(
        await app.execute('return localStorage.getItem("e2e.kept")'),
        "кept across restarts",
      );
      assert.equal(
        await app.execute("return window.__veltrane.getState().fontSize"),
        21,
      );
    } finally {
      await app.close();
    }
  });

  test("invalid stored preferences fall back to their defaults and are written back", async () => {
    const app = await launchApp();
    try {
      await reloadWith(app, {
        "veltrane.fontSize": "40",
        "veltrane.locale": "de",
        "veltrane.theme": "Aurora",
      });
      const state = await app.execute(
        "const s = window.__veltrane.getState(); return [s.fontSize, s.locale, s.theme]",
      );
      assert.deepEqual(state, [14, "ru", "aurora"]);
      const stored = await app
        .waitFor(
          `const s = localStorage;
         return s.getItem("veltrane.fontSize") === "14" && s.getItem("veltrane.locale") === "ru" &&
                s.getItem("veltrane.theme") === "aurora";`,
          { timeout: 5000, what: "the defaults written back" },
        )
        .catch(() => false);
      assert.ok(
        stored,
        JSON.stringify(
          await readStorage(app, [
            "veltrane.fontSize",
            "veltrane.locale",
            "veltrane.theme",
          ]),
        ),
      );
      assert.equal(
        await app.execute("return document.documentElement.lang"),
        "ru",
      );
      assert.match(await app.text("body"), /Новый файл/);
    } finally {
      await app.close();
    }
  });

  test("a stored locale picks the texts", async () => {
    const app = await launchApp();
    try {
      for (const [locale, text] of [
        ["en", /New file/i],
        ["uk", /Новий файл/],
      ]) {
        await reloadWith(app, { "veltrane.locale": locale });
        assert.equal(
          await app.execute("return window.__veltrane.getState().locale"),
          locale,
        );
        assert.match(await app.text("body"), text, locale);
      }
    } finally {
      await app.close();
    }
  });
});
