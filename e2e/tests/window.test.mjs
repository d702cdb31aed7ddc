import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { after, before, describe, test } from "node:test";
import {
  descendantPids,
  ensureDisplay,
  launchApp,
  xWindowProperties,
} from "../lib/harness.mjs";
import { decodePng } from "../lib/png.mjs";

describe("the window", () => {
  let app;
  before(async () => {
    app = await launchApp();
  });
  after(async () => {
    await app?.close();
  });

  test("has the title, the inner size and the minimum size", async () => {
    const x = xWindowProperties("Veltrane Studio 1.0");
    assert.ok(x, "no X window titled Veltrane Studio 1.0");
    assert.match(
      x.props,
      /_NET_WM_NAME\(UTF8_STRING\) = "Veltrane Studio 1\.0"/,
    );
    assert.match(x.props, /program specified minimum size: 850 by 540/);
    assert.match(x.info, /Width: 1320/);
    assert.match(x.info, /Height: 820/);

    const inner = await app.execute(
      "return [window.innerWidth, window.innerHeight]",
    );
    assert.deepEqual(inner, [1320, 820]);

    const rect = await app.setWindowRect({ width: 400, height: 300 });
    assert.ok(
      rect.width >= 850 && rect.height >= 540,
      `shrunk to ${rect.width}×${rect.height}`,
    );
    await app.setWindowRect({ width: 1320, height: 820 });
  });

  test("shows #0B1221, not white, where the page has not painted", async () => {
    await app.execute(`
      for (const element of [document.documentElement, document.body]) {
        element.style.setProperty("background", "transparent", "important");
      }
      document.body.style.setProperty("visibility", "hidden", "important");`);
    await app.execute(
      "return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))",
    );
    const image = decodePng(await app.screenshot("background"));
    for (const [x, y] of [
      [10, 10],
      [image.width >> 1, image.height >> 1],
      [image.width - 10, image.height - 10],
    ]) {
      assert.deepEqual(
        image.pixel(x, y),
        [0x0b, 0x12, 0x21],
        `pixel at ${x},${y}`,
      );
    }
  });

  test("serves the page's files with their types and a real 404", async () => {
    const responses = await app.executeAsync(`
      const done = arguments[arguments.length - 1];
      const scripts = [...document.querySelectorAll("script[src], link[rel=stylesheet]")]
        .map((element) => element.src || element.href);
      const urls = ["/index.html", "/", "/some/route", "/assets/missing-file.js", ...scripts];
      Promise.all(urls.map(async (url) => {
        const response = await fetch(url);
        const body = await response.text();
        return { url, status: response.status, type: response.headers.get("content-type"),
                 html: body.startsWith("<!doctype html>") };
      })).then(done, (error) => done(String(error)));`);
    assert.ok(Array.isArray(responses), String(responses));
    const byUrl = Object.fromEntries(
      responses.map((r) => [new URL(r.url, "veltrane://app/").pathname, r]),
    );
    for (const route of ["/index.html", "/", "/some/route"]) {
      assert.equal(byUrl[route].status, 200, route);
      assert.equal(byUrl[route].type, "text/html; charset=utf-8", route);
      assert.ok(byUrl[route].html, route);
    }
    assert.equal(byUrl["/assets/missing-file.js"].status, 404);
    const assets = responses.filter((r) => r.url.includes("/assets/"));
    assert.ok(assets.some((r) => r.type === "text/javascript; charset=utf-8"));
    assert.ok(assets.some((r) => r.type === "text/css; charset=utf-8"));
    for (const asset of assets.filter((r) => !r.url.includes("missing")))
      assert.equal(asset.status, 200, asset.url);
  });
});

// How the window draws shows in its web process's environment: without a GPU render node or a
// display that renders directly (Xvfb), WebKit's DMA-BUF renderer is left off, unless the command
// line or VELTRANE_RENDER asks for the GPU; the command line wins over the variable.
describe("the render choice", () => {
  const dmabufOff = (app) => {
    const web = descendantPids(app.appPid).find((pid) => {
      try {
        return (
          fs.readFileSync(`/proc/${pid}/comm`, "utf8").trim() ===
          "WebKitWebProces"
        );
      } catch {
        return false;
      }
    });
    assert.ok(web, "no web process");
    return fs
      .readFileSync(`/proc/${web}/environ`, "latin1")
      .split("\0")
      .includes("WEBKIT_DISABLE_DMABUF_RENDERER=1");
  };
  const gpuMachine = () => {
    const nodes =
      fs.existsSync("/dev/dri") &&
      fs.readdirSync("/dev/dri").some((n) => n.startsWith("renderD"));
    const extensions = execFileSync("xdpyinfo", ["-queryExtensions"], {
      encoding: "utf8",
    });
    return nodes && /\bDRI[23]\b/.test(extensions);
  };
  const setOutside = "WEBKIT_DISABLE_DMABUF_RENDERER" in process.env;
  const cases = [
    {
      what: "the machine's choice",
      args: [],
      env: {},
      off: () => !gpuMachine(),
    },
    { what: "--render=gpu", args: ["--render=gpu"], env: {}, off: () => false },
    {
      what: "VELTRANE_RENDER=gpu",
      args: [],
      env: { VELTRANE_RENDER: "gpu" },
      off: () => false,
    },
    {
      what: "--render=software over VELTRANE_RENDER=gpu",
      args: ["--render=software"],
      env: { VELTRANE_RENDER: "gpu" },
      off: () => true,
    },
  ];
  for (const { what, args, env, off } of cases) {
    test(
      what,
      { skip: setOutside && "WEBKIT_DISABLE_DMABUF_RENDERER is set outside" },
      async () => {
        await ensureDisplay();
        const app = await launchApp({ args, env });
        try {
          assert.equal(dmabufOff(app), off());
          const image = decodePng(await app.screenshot());
          assert.deepEqual([image.width, image.height], [1320, 820]);
        } finally {
          await app.close();
        }
      },
    );
  }
});
