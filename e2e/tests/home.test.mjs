import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { launchApp } from "../lib/harness.mjs";

// The welcome page in the real window: its buttons, the recent projects and a locale switch.

describe("home page", () => {
  let app;
  before(async () => {
    app = await launchApp();
  });
  after(async () => {
    await app?.close();
  });

  const state = (field) =>
    app.execute(`return window.__veltrane.getState()[arguments[0]]`, field);
  const set = (change) =>
    app.execute("window.__veltrane.setState(arguments[0])", change);
  const homeShown = () =>
    app.execute('return document.querySelector(".home-page") !== null');
  const reset = () =>
    set({
      homeVisible: true,
      aiOpen: false,
      settingsOpen: false,
      paletteMode: null,
      terminalOpen: false,
      sidebarView: "files",
    });
  const clickText = (selector, text) =>
    app.execute(
      `const [selector, text] = arguments;
       const button = [...document.querySelectorAll(selector)].find((b) => b.textContent.includes(text));
       if (!button) throw new Error("no button " + text);
       button.click();`,
      selector,
      text,
    );

  test("shows the welcome texts at start", async () => {
    assert.equal(await state("homeVisible"), true);
    const text = await app.text(".home-page");
    for (const part of [
      "VELTRANE STUDIO / HOME",
      "1.0 · Release",
      "ТВОЯ СРЕДА РАЗРАБОТКИ",
      "Создавай. Пиши код.",
      "Воплощай идеи.",
      "Продолжить работу",
      "Пока нет недавних проектов. Открой папку, чтобы начать.",
      "Ctrl+N · Новый файл / Ctrl+P · Быстрый переход к файлу",
    ]) {
      assert.ok(text.includes(part), `missing ${part}`);
    }
    assert.equal(
      await app.execute(
        'return document.querySelector(".home-art").getAttribute("aria-hidden")',
      ),
      "true",
    );
  });

  test("cards and rows that keep the page in place", async () => {
    const cases = [
      [
        ".home-card",
        "Управление Git",
        { sidebarView: "git", homeVisible: true },
      ],
      [
        ".home-card",
        "Расширения",
        { sidebarView: "plugins", homeVisible: true },
      ],
      [".home-card", "AI-помощник", { aiOpen: true, homeVisible: true }],
      [".home-button", "VeltraneAI", { aiOpen: true, homeVisible: true }],
      [
        ".home-row",
        "Настроить оформление",
        { settingsOpen: true, homeVisible: true },
      ],
    ];
    for (const [selector, label, expected] of cases) {
      await reset();
      await clickText(selector, label);
      for (const [field, value] of Object.entries(expected)) {
        assert.equal(await state(field), value, `${label}: ${field}`);
      }
    }
  });

  test("actions that leave the page", async () => {
    const cases = [
      [".home-row", "Открыть терминал", { terminalOpen: true }],
      [".home-row", "Палитра команд", { paletteMode: "commands" }],
    ];
    for (const [selector, label, expected] of cases) {
      await reset();
      await clickText(selector, label);
      assert.equal(await state("homeVisible"), false, label);
      for (const [field, value] of Object.entries(expected)) {
        assert.equal(await state(field), value, `${label}: ${field}`);
      }
      assert.equal(
        await homeShown(),
        false,
        `${label}: the page is still drawn`,
      );
    }
    await reset();
    const before = (await state("tabs")).length;
    await app.click(".home-button-primary");
    assert.equal((await state("tabs")).length, before + 1);
    assert.equal(await state("homeVisible"), false);
    await app.waitForEditorReady();
  });

  test("lists the five newest recent folders", async () => {
    await reset();
    const folders = [
      "/p/one",
      "/p/two",
      "/p/three",
      "/p/four",
      "/p/five",
      "/p/six",
      "/p/seven",
    ];
    await set({ recentFolders: folders });
    const rows = await app.execute(
      'return [...document.querySelectorAll(".home-path")].map((row) => row.textContent)',
    );
    assert.deepEqual(rows, folders.slice(0, 5));
  });

  test("switching the locale changes every text at once", async () => {
    await reset();
    await set({ recentFolders: [] });
    const expected = {
      uk: [
        "ТВОЄ СЕРЕДОВИЩЕ РОЗРОБКИ",
        "Створюй. Пиши код.",
        "Нещодавні проєкти",
        "Швидкі дії",
      ],
      en: [
        "YOUR DEVELOPMENT ENVIRONMENT",
        "Create. Write code.",
        "Recent projects",
        "Quick actions",
      ],
    };
    for (const [locale, parts] of Object.entries(expected)) {
      await set({ locale });
      const text = await app.text(".home-page");
      for (const part of parts)
        assert.ok(text.includes(part), `${locale}: missing ${part}`);
      assert.ok(
        text.includes("VeltraneAI") && text.includes("VELTRANE STUDIO / HOME"),
      );
    }
    assert.ok(!(await app.text(".home-page")).includes("Создавай"));
    await set({ locale: "ru" });
  });

  test("screenshots at full size and 860 px wide", async () => {
    await reset();
    await set({
      recentFolders: [
        "/home/user/projects/veltrane-studio",
        "/home/user/work/site",
      ],
    });
    await app.setWindowRect({ width: 1320, height: 820 });
    await app.screenshot("home-1320");
    await app.setWindowRect({ width: 860, height: 820 });
    await app.screenshot("home-860");
    await app.setWindowRect({ width: 1320, height: 820 });
  });
});
