import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { fakeBrowserEnv, Key, launchApp } from "../lib/harness.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitForOpened(browser, url) {
  const deadline = Date.now() + 15000;
  while (Date.now() < deadline) {
    if (browser.opened().includes(url)) return;
    await sleep(100);
  }
  assert.fail(
    `the default browser never got ${url}; it got ${JSON.stringify(browser.opened())}`,
  );
}

describe("links and navigation", () => {
  let app;
  const browser = fakeBrowserEnv();
  before(async () => {
    app = await launchApp();
    await app.execute("window.__veltraneMarker = 42");
  });
  after(async () => {
    await app?.close();
  });

  const stillHere = async () => {
    assert.equal(
      await app.execute("return location.href"),
      "veltrane://app/index.html",
    );
    assert.equal(
      await app.execute("return window.__veltraneMarker"),
      42,
      "the page was reloaded",
    );
    assert.equal(
      (await app.send("GET", "/window/handles")).length,
      1,
      "a second window opened",
    );
  };

  const addLink = (id, href, target) =>
    app.execute(
      `const [id, href, target] = arguments;
       const link = document.createElement("a");
       link.id = id; link.href = href; link.textContent = id;
       if (target) link.target = target;
       Object.assign(link.style, { position: "fixed", top: "200px", left: "200px", zIndex: 99999,
                                   padding: "20px", background: "white" });
       document.body.append(link);`,
      id,
      href,
      target,
    );
  const removeLink = (id) =>
    app.execute("document.getElementById(arguments[0]).remove()", id);

  test("refused: other schemes and navigation by script", async () => {
    await addLink("file-link", "file:///etc/hostname", "_blank");
    await app.click("#file-link");
    await removeLink("file-link");
    await app.execute('location.href = "https://example.org/by-script"');
    await app.execute('window.open("file:///etc/hostname")');
    await sleep(1000);
    await stillHere();
  });

  test("Ctrl+R and F5 do not reload the page", async () => {
    await app.press([Key.Control, "r"]);
    await app.press([Key.F5]);
    await app.press([Key.Control, Key.Shift, "r"]);
    await sleep(1000);
    await stillHere();
  });

  test("an https link with target _blank opens in the default browser", async () => {
    await addLink("blank-link", "https://example.org/blank?a=1#top", "_blank");
    await app.click("#blank-link");
    await waitForOpened(browser, "https://example.org/blank?a=1#top");
    await removeLink("blank-link");
    await stillHere();
  });

  test("a plain https link and window.open go to the default browser too", async () => {
    await addLink("plain-link", "https://example.org/plain");
    await app.click("#plain-link");
    await waitForOpened(browser, "https://example.org/plain");
    await removeLink("plain-link");
    await app.execute('window.open("mailto:someone@example.org")');
    await waitForOpened(browser, "mailto:someone@example.org");
    await stillHere();
    assert.deepEqual(browser.opened().sort(), [
      "https://example.org/blank?a=1#top",
      "https://example.org/plain",
      "mailto:someone@example.org",
    ]);
  });
});
