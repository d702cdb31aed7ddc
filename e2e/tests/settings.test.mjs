// The settings dialog in the real window: keyboard use, the theme reaching the open editor at
// once, and the effects shown on the root element after a restart.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { Key, launchApp, makeTempDir } from "../lib/harness.mjs";

const PAGES = [
  "appearance",
  "effects",
  "editor",
  "workspace",
  "terminal",
  "languageServers",
  "plugins",
  "ai",
  "account",
  "about",
];

const editorBackground = `
  const element = document.querySelector(".monaco-editor .monaco-editor-background");
  return element && getComputedStyle(element).backgroundColor;`;
const rootEffects = `
  const root = document.documentElement;
  return ["data-motion", "data-glow", "data-glass", "data-ambient", "data-hover-lift"]
    .map((name) => root.getAttribute(name))
    .concat([root.style.getPropertyValue("--ui-radius"), root.style.getPropertyValue("--ui-scale")]);`;
const activeLabel = `
  const element = document.activeElement;
  return element ? element.getAttribute("aria-label") ?? element.dataset.pageId ?? element.tagName : null;`;

describe("the settings dialog", () => {
  const dataDir = makeTempDir();
  let app;
  before(async () => {
    app = await launchApp({ dataDir });
    await app.setWindowRect({ width: 1320, height: 820 });
    await app.click('.document-tab[data-document-id="1"]');
    await app.waitForEditorReady();
  });
  after(async () => {
    await app?.close();
  });

  test("is used by keyboard: Tab through pages and rows, Space on a switch, Escape back", async () => {
    await app.click(".monaco-editor .view-lines");
    await app.execute("window.__veltrane.setState({ settingsOpen: true })");
    await app.waitFor(
      'return document.activeElement?.getAttribute("aria-label") === "Поиск настроек"',
      {
        what: "the focus in the page search",
      },
    );
    const dialog = await app.execute(
      `const d = document.querySelector('[role="dialog"]');
       return [d.getAttribute("aria-modal"), d.getAttribute("aria-label")];`,
    );
    assert.deepEqual(dialog, ["true", "Настройки Veltrane Studio"]);
    await app.press(["\uE004"]); // Tab
    assert.equal(await app.execute(activeLabel), "appearance");
    let reached = false;
    for (let i = 0; i < 40 && !reached; i++) {
      await app.press(["\uE004"]);
      reached = (await app.execute(activeLabel)) === "Компактный интерфейс";
    }
    assert.ok(reached, "Tab reaches the compact switch");
    await app.press([" "]);
    assert.equal(
      await app.execute("return window.__veltrane.getState().compactMode"),
      true,
    );
    assert.equal(
      await app.execute(
        "return document.activeElement.getAttribute('aria-checked')",
      ),
      "true",
    );
    await app.press([" "]);
    assert.equal(
      await app.execute("return window.__veltrane.getState().compactMode"),
      false,
    );
    await app.press([Key.Escape]);
    await app.waitFor("return !window.__veltrane.getState().settingsOpen", {
      what: "closed",
    });
    assert.equal(
      await app.execute(
        "return document.activeElement?.closest('.monaco-editor') !== null",
      ),
      true,
      "the focus went back to the editor",
    );
  });

  test("finds the effects page by a search and shows nothing for no match", async () => {
    await app.execute(
      'window.__veltrane.setState({ settingsOpen: true, locale: "en" })',
    );
    await app.waitFor(
      'return document.querySelector(".settings-search input") !== null',
    );
    await app.type(".settings-search input", "Анимации");
    assert.deepEqual(
      await app.execute(
        'return [...document.querySelectorAll(".settings-page-item")].map((b) => b.dataset.pageId)',
      ),
      ["effects"],
    );
    try {
      assert.equal(
        await app.execute(
          'return document.querySelector(".settings-page-title").textContent',
        ),
        "Motion & Effects",
      );
      await app.type(".settings-search input", "zzz");
      assert.equal(
        await app.execute(
          'return document.querySelector(".settings-nothing").textContent',
        ),
        "Ничего не найдено",
      );
      assert.equal(
        await app.execute(
          'return document.querySelector(".settings-page-title")',
        ),
        null,
      );
    } finally {
      await app.execute(
        'window.__veltrane.setState({ settingsOpen: false, locale: "ru" })',
      );
    }
  });

  test("frost chosen in the dialog turns the open editor and the workbench light at once", async () => {
    await app.execute("window.__editorBefore = window.__veltrane.editor()");
    assert.equal(await app.execute(editorBackground), "rgb(14, 23, 41)");
    await app.execute(
      'window.__veltrane.setState({ settingsOpen: true, settingsTab: "appearance" })',
    );
    await app.waitFor(
      `const card = document.querySelector('.theme-card[data-theme-id="frost"]');
       card?.scrollIntoView({ block: "center" });
       return card !== null && getComputedStyle(card.closest(".settings-dialog")).opacity === "1";`,
      { what: "the frost card in view" },
    );
    await app.click('.theme-card[data-theme-id="frost"]');
    assert.equal(
      await app.execute("return window.__veltrane.getState().theme"),
      "frost",
    );
    await app.waitFor(
      `return (() => { ${editorBackground} })() === "rgb(237, 243, 250)"`,
      {
        what: "the frost editor background",
      },
    );
    const variables = await app.execute(
      `const style = getComputedStyle(document.querySelector(".workbench"));
       return ["--ui-bg", "--ui-text", "--theme-accent"].map((name) => style.getPropertyValue(name).trim());`,
    );
    assert.deepEqual(variables, ["#e8f0fa", "#233752", "#387be0"]);
    assert.equal(
      await app.execute(
        "return window.__veltrane.editor() === window.__editorBefore",
      ),
      true,
      "the same editor instance",
    );
    assert.equal(
      await app.execute('return localStorage.getItem("veltrane.theme")'),
      "frost",
    );
  });

  test("screenshots of every page and of the workbench in three themes", async () => {
    for (const theme of ["aurora", "frost"]) {
      await app.execute(
        `window.__veltrane.setState({ theme: "${theme}", settingsOpen: true })`,
      );
      for (const page of PAGES) {
        await app.execute(
          `window.__veltrane.setState({ settingsTab: "${page}" })`,
        );
        await app.waitFor(
          `return document.querySelector(".settings-page")?.dataset.page === "${page}"`,
        );
        await app.screenshot(`settings-${theme}-${page}-1320`);
      }
    }
    await app.setWindowRect({ width: 860, height: 820 });
    for (const page of ["appearance", "effects", "editor"]) {
      await app.execute(
        `window.__veltrane.setState({ settingsTab: "${page}" })`,
      );
      await app.screenshot(`settings-frost-${page}-860`);
    }
    await app.execute("window.__veltrane.setState({ settingsOpen: false })");
    for (const theme of ["aurora", "sunset", "frost"]) {
      await app.execute(
        `window.__veltrane.setState({ theme: "${theme}", sidebar: true, sidebarView: "plugins" })`,
      );
      await app.setWindowRect({ width: 1320, height: 820 });
      await app.screenshot(`workbench-${theme}-1320`);
      await app.setWindowRect({ width: 860, height: 820 });
      await app.screenshot(`workbench-${theme}-860`);
    }
    await app.setWindowRect({ width: 1320, height: 820 });
    await app.execute('window.__veltrane.setState({ sidebarView: "files" })');
  });

  test("effects changed in the dialog are on the root element after a restart", async () => {
    await app.execute(
      'window.__veltrane.setState({ settingsOpen: true, settingsTab: "effects" })',
    );
    await app.waitFor(
      'return document.querySelector(".settings-page")?.dataset.page === "effects"',
    );
    await app.execute(
      `const select = document.querySelector('.settings-page select[aria-label="Скорость и стиль"]');
       const set = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set;
       set.call(select, "off");
       select.dispatchEvent(new Event("change", { bubbles: true }));`,
    );
    await app.click(
      '.settings-page [role="switch"][aria-label="Акцентное свечение"]',
    );
    await app.click(
      '.settings-page [role="switch"][aria-label="Подъём элементов"]',
    );
    const expected = ["off", "off", "on", "on", "off", "12px", "1"];
    assert.deepEqual(await app.execute(rootEffects), expected);
    await app.close();
    app = await launchApp({ dataDir });
    assert.deepEqual(await app.execute(rootEffects), expected);
    assert.equal(
      await app.execute("return window.__veltrane.getState().theme"),
      "frost",
    );
  });
});
