// Drives the real program through WebKitWebDriver (plain fetch to the W3C WebDriver endpoints).
//
//   const app = await launchApp();          // fresh data folder, waits for the app-ready mark
//   await app.invoke("app_version", {});    // { ok: true, value: "1.0.0" }
//   await app.close();
//
// Every process started here (Xvfb, WebKitWebDriver, the program and its web processes) is
// remembered by PID and ended by PID.
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { cropRgb, encodePng } from "./png.mjs";
import { decodeXwd } from "./xwd.mjs";

export const repoRoot = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../..",
);
export const binary =
  process.env.VELTRANE_BINARY ?? path.join(repoRoot, "build/veltrane-studio");
export const artifacts = path.join(repoRoot, "e2e/artifacts");

const started = new Set(); // PIDs this process started, directly or through the driver
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// The PIDs of a process's children, from /proc.
export function childPids(pid) {
  const result = [];
  let tasks = [];
  try {
    tasks = fs.readdirSync(`/proc/${pid}/task`);
  } catch {
    return result;
  }
  for (const task of tasks) {
    try {
      const text = fs
        .readFileSync(`/proc/${pid}/task/${task}/children`, "utf8")
        .trim();
      if (text) result.push(...text.split(/\s+/).map(Number));
    } catch {
      // the task ended meanwhile
    }
  }
  return result;
}

export function descendantPids(pid) {
  const result = [];
  const queue = [pid];
  while (queue.length > 0) {
    for (const child of childPids(queue.shift())) {
      result.push(child);
      queue.push(child);
    }
  }
  return result;
}

async function stopPid(pid, graceMs = 2000) {
  if (!alive(pid)) return;
  try {
    process.kill(pid, "SIGTERM");
  } catch {
    return;
  }
  const deadline = Date.now() + graceMs;
  while (Date.now() < deadline) {
    if (!alive(pid)) return;
    await sleep(50);
  }
  try {
    process.kill(pid, "SIGKILL");
  } catch {
    // already gone
  }
}

function stopAllNow() {
  for (const pid of started) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
  started.clear();
}
process.on("exit", stopAllNow);
for (const signal of ["SIGINT", "SIGTERM"]) {
  process.on(signal, () => {
    stopAllNow();
    process.exit(1);
  });
}

// Temporary folders are removed when the process ends (kept with VELTRANE_E2E_KEEP=1).
const temporary = [];
export function makeTempDir(prefix = "veltrane-e2e-") {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  temporary.push(folder);
  return folder;
}
process.on("exit", () => {
  if (process.env.VELTRANE_E2E_KEEP === "1") return;
  for (const folder of temporary)
    fs.rmSync(folder, { recursive: true, force: true });
});

// ---- display ---------------------------------------------------------------------------------

let display = null;

// Starts Xvfb on a free display when there is none; the display number comes back on fd 3.
export async function ensureDisplay() {
  if (process.env.DISPLAY) return process.env.DISPLAY;
  if (display) return display.name;
  const xvfb = spawn(
    "Xvfb",
    ["-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
    {
      stdio: ["ignore", "ignore", "pipe", "pipe"],
    },
  );
  started.add(xvfb.pid);
  let errors = "";
  xvfb.stderr.on("data", (chunk) => (errors += chunk));
  const number = await new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(text.trim());
    });
    xvfb.on("exit", (code) =>
      reject(new Error(`Xvfb ended (${code}): ${errors}`)),
    );
  });
  display = { name: `:${number}`, process: xvfb };
  process.env.DISPLAY = display.name;
  return display.name;
}

export async function stopDisplay() {
  if (!display) return;
  await stopPid(display.process.pid);
  started.delete(display.process.pid);
  delete process.env.DISPLAY;
  display = null;
}

// ---- a fake default browser ------------------------------------------------------------------

// The test environment's default handler for http(s), mailto and tel, registered through XDG
// mimeapps.list; it appends every URL it is given to a file.
let fakeBrowser = null;
export function fakeBrowserEnv() {
  if (fakeBrowser) return fakeBrowser;
  const home = makeTempDir("veltrane-e2e-xdg-");
  const config = path.join(home, "config");
  const data = path.join(home, "data");
  const log = path.join(home, "opened-urls.txt");
  fs.mkdirSync(path.join(data, "applications"), { recursive: true });
  fs.mkdirSync(config, { recursive: true });
  const script = path.join(home, "fake-browser.sh");
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`, {
    mode: 0o755,
  });
  const types = [
    "x-scheme-handler/http",
    "x-scheme-handler/https",
    "x-scheme-handler/mailto",
    "x-scheme-handler/tel",
  ];
  fs.writeFileSync(
    path.join(data, "applications", "veltrane-fake-browser.desktop"),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Fake Browser",
      `Exec=${script} %u`,
      "NoDisplay=true",
      `MimeType=${types.join(";")};`,
      "",
    ].join("\n"),
  );
  const defaults = types
    .map((type) => `${type}=veltrane-fake-browser.desktop`)
    .join("\n");
  fs.writeFileSync(
    path.join(config, "mimeapps.list"),
    `[Default Applications]\n${defaults}\n`,
  );
  fakeBrowser = {
    log,
    env: { XDG_CONFIG_HOME: config, XDG_DATA_HOME: data },
    opened: () =>
      fs.existsSync(log)
        ? fs.readFileSync(log, "utf8").split("\n").filter(Boolean)
        : [],
  };
  return fakeBrowser;
}

// ---- WebDriver ---------------------------------------------------------------------------------

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export class WebDriverError extends Error {}

export async function request(base, method, route, body) {
  const response = await fetch(base + route, {
    method,
    headers: body === undefined ? {} : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  const reply = text ? JSON.parse(text) : {};
  if (!response.ok) {
    const value = reply.value ?? {};
    throw new WebDriverError(
      `${method} ${route}: ${value.error ?? response.status}: ${value.message ?? text}`,
    );
  }
  return reply.value;
}

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
export const Key = {
  Control: "\uE009",
  Shift: "\uE008",
  Alt: "\uE00A",
  Enter: "\uE007",
  Escape: "\uE00C",
  End: "\uE010",
  Home: "\uE011",
  F2: "\uE032",
  F5: "\uE035",
  F9: "\uE039",
  F10: "\uE03A",
  F11: "\uE03B",
  F12: "\uE03C",
};

export class App {
  constructor({ driver, base, session, dataDir, output, appPid }) {
    Object.assign(this, { driver, base, session, dataDir, output, appPid });
  }

  // The program's standard error and output (page and worker console lines included).
  get log() {
    return this.output.text;
  }

  send(method, route, body) {
    return request(this.base, method, `/session/${this.session}${route}`, body);
  }

  execute(script, ...args) {
    return this.send("POST", "/execute/sync", { script, args });
  }

  executeAsync(script, ...args) {
    return this.send("POST", "/execute/async", { script, args });
  }

  // Calls the back end through the page's channel: { ok: true, value } or { ok: false, error }.
  invoke(cmd, args = {}) {
    return this.executeAsync(
      `const [cmd, args, done] = arguments;
       window.webkit.messageHandlers.invoke.postMessage({ cmd, args }).then(
         (value) => done({ ok: true, value }),
         (error) => done({ ok: false, error: error instanceof Error ? error.message : String(error) }));`,
      cmd,
      args,
    );
  }

  // Polls a script until it returns a truthy value.
  async waitFor(
    script,
    { timeout = 30000, interval = 100, what = script } = {},
  ) {
    const deadline = Date.now() + timeout;
    let last;
    while (Date.now() < deadline) {
      try {
        last = await this.execute(script);
        if (last) return last;
      } catch (error) {
        last = error;
      }
      await sleep(interval);
    }
    throw new Error(`timed out waiting for ${what} (last: ${last})`);
  }

  waitForAppReady(timeout) {
    return this.waitFor(
      'return document.documentElement.dataset.appReady === "true"',
      {
        timeout,
        what: "the app-ready mark",
      },
    );
  }

  waitForEditorReady(timeout) {
    return this.waitFor(
      'return document.documentElement.dataset.editorReady === "true"',
      {
        timeout,
        what: "the editor-ready mark",
      },
    );
  }

  async find(selector) {
    const found = await this.send("POST", "/element", {
      using: "css selector",
      value: selector,
    });
    return found[ELEMENT];
  }

  async click(selector) {
    const id = await this.find(selector);
    await this.send("POST", `/element/${id}/click`, {});
  }

  async type(selector, text) {
    const id = await this.find(selector);
    await this.send("POST", `/element/${id}/value`, { text });
  }

  async text(selector) {
    const id = await this.find(selector);
    return this.send("GET", `/element/${id}/text`);
  }

  // Presses a chord: keys go down in order and up in reverse (e.g. [Key.Control, "r"]).
  async press(keys) {
    const actions = [
      ...keys.map((value) => ({ type: "keyDown", value })),
      ...[...keys].reverse().map((value) => ({ type: "keyUp", value })),
    ];
    await this.send("POST", "/actions", {
      actions: [{ type: "key", id: "keyboard", actions }],
    });
    await this.send("DELETE", "/actions");
  }

  // Types text into whatever has the keyboard focus, one key at a time.
  async typeKeys(text) {
    const actions = [...text].flatMap((value) => [
      { type: "keyDown", value },
      { type: "keyUp", value },
    ]);
    await this.send("POST", "/actions", {
      actions: [{ type: "key", id: "keyboard", actions }],
    });
    await this.send("DELETE", "/actions");
  }

  // Turns the mouse wheel over an element. WebKitWebDriver's wheel input ignores held modifier
  // keys, so a wheel with modifiers is dispatched as a WheelEvent at the element's centre.
  async wheel(selector, deltaY, { ctrlKey = false } = {}) {
    if (!ctrlKey) {
      const id = await this.find(selector);
      const origin = { [ELEMENT]: id };
      await this.send("POST", "/actions", {
        actions: [
          {
            type: "wheel",
            id: "wheel",
            actions: [
              { type: "scroll", x: 0, y: 0, deltaX: 0, deltaY, origin },
            ],
          },
        ],
      });
      await this.send("DELETE", "/actions");
      return;
    }
    await this.execute(
      `const [selector, deltaY] = arguments;
       const box = document.querySelector(selector).getBoundingClientRect();
       const x = box.left + box.width / 2, y = box.top + box.height / 2;
       const target = document.elementFromPoint(x, y);
       target.dispatchEvent(new WheelEvent("wheel", { deltaY, ctrlKey: true, clientX: x, clientY: y,
                                                       bubbles: true, cancelable: true, composed: true }));`,
      selector,
      deltaY,
    );
  }

  async windowRect() {
    return this.send("GET", "/window/rect");
  }

  async setWindowRect(rect) {
    return this.send("POST", "/window/rect", rect);
  }

  // The id of the program's top-level X window: of the root's children whose _NET_WM_PID is the
  // program's (GTK's hidden leader window is one too), the largest.
  xWindowId() {
    if (this.windowId) return this.windowId;
    const tree = execFileSync("xwininfo", ["-root", "-children"], {
      encoding: "utf8",
    });
    const windows = tree
      .split("\n")
      .map((line) => line.trim().match(/^(0x[0-9a-f]+) .*?\s(\d+)x(\d+)[+-]/))
      .filter(Boolean)
      .map(([, id, width, height]) => ({
        id,
        area: Number(width) * Number(height),
      }))
      .sort((a, b) => b.area - a.area);
    for (const { id } of windows) {
      let pid;
      try {
        pid = execFileSync("xprop", ["-id", id, "_NET_WM_PID"], {
          encoding: "utf8",
        });
      } catch {
        continue; // the window went away meanwhile
      }
      if (pid.trim().endsWith(` = ${this.appPid}`)) {
        this.windowId = id;
        return id;
      }
    }
    throw new Error(`no X window of the program (pid ${this.appPid})`);
  }

  // The window's pixels as X holds them, once two grabs in a row agree (the last frame painted;
  // a blinking caret may keep them from agreeing, so a few tries at most).
  async grabWindow() {
    const id = this.xWindowId();
    const grab = () =>
      execFileSync("xwd", ["-id", id, "-silent"], {
        maxBuffer: 256 * 1024 * 1024,
      });
    let last = grab();
    for (let attempt = 0; attempt < 4; attempt++) {
      await sleep(50);
      const next = grab();
      if (next.equals(last)) break;
      last = next;
    }
    return decodeXwd(last);
  }

  // Takes a screenshot of the page (or of the element a selector finds), read from the X
  // window after the page has painted its next frame; kept under e2e/artifacts when a name is
  // given. WebKit's own snapshot is not used: it does not work with every renderer under Xvfb.
  async screenshot(name, { selector } = {}) {
    const area = await this.execute(
      `const [selector] = arguments;
       return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => {
         const scale = window.devicePixelRatio || 1;
         const box = selector
           ? document.querySelector(selector).getBoundingClientRect()
           : { left: 0, top: 0, width: window.innerWidth, height: window.innerHeight };
         resolve({ x: box.left * scale, y: box.top * scale, width: box.width * scale,
                   height: box.height * scale });
       })));`,
      selector ?? null,
    );
    const png = encodePng(cropRgb(await this.grabWindow(), area));
    if (name) {
      fs.mkdirSync(artifacts, { recursive: true });
      fs.writeFileSync(path.join(artifacts, `${name}.png`), png);
    }
    return png;
  }

  // Ends the session (the window closes) and every process of this launch.
  async close() {
    try {
      await request(this.base, "DELETE", `/session/${this.session}`);
    } catch {
      // the window may be gone already
    }
    const deadline = Date.now() + 5000;
    while (this.appPid && alive(this.appPid) && Date.now() < deadline)
      await sleep(50);
    const leftovers = this.appPid
      ? [this.appPid, ...descendantPids(this.appPid)]
      : [];
    leftovers.push(...descendantPids(this.driver.pid), this.driver.pid);
    for (const pid of leftovers) {
      await stopPid(pid);
      started.delete(pid);
    }
  }
}

// Starts WebKitWebDriver and a session that launches the program (the built one unless another
// executable is given) with --automation and a fresh (or the given) data folder, and waits for
// the page's app-ready mark.
export async function launchApp({
  dataDir = makeTempDir(),
  args = [],
  env = {},
  waitReady = true,
  program = binary,
} = {}) {
  await ensureDisplay();
  const port = await freePort();
  const output = { text: "" };
  const driver = spawn(
    "WebKitWebDriver",
    [`--port=${port}`, "--host=127.0.0.1"],
    {
      stdio: ["ignore", "pipe", "pipe"],
      env: {
        ...process.env,
        GSETTINGS_BACKEND: "memory",
        NO_AT_BRIDGE: "1",
        ...fakeBrowserEnv().env,
        ...env,
      },
    },
  );
  started.add(driver.pid);
  driver.stdout.on("data", (chunk) => (output.text += chunk));
  driver.stderr.on("data", (chunk) => (output.text += chunk));
  const base = `http://127.0.0.1:${port}`;

  const deadline = Date.now() + 15000;
  for (;;) {
    try {
      const status = await request(base, "GET", "/status");
      if (status.ready !== false) break;
    } catch (error) {
      if (Date.now() > deadline)
        throw new Error(`WebKitWebDriver did not start: ${error.message}`);
    }
    await sleep(50);
  }

  const capabilities = {
    capabilities: {
      alwaysMatch: {
        "webkitgtk:browserOptions": {
          binary: program,
          args: ["--automation", `--data-dir=${dataDir}`, ...args],
        },
      },
    },
  };
  const created = await request(base, "POST", "/session", capabilities);
  const appPid = childPids(driver.pid).find((pid) => {
    try {
      return fs.readlinkSync(`/proc/${pid}/exe`) === fs.realpathSync(program);
    } catch {
      return false;
    }
  });
  if (appPid) started.add(appPid);
  const app = new App({
    driver,
    base,
    session: created.sessionId,
    dataDir,
    output,
    appPid,
  });
  if (waitReady) {
    try {
      await app.waitForAppReady();
    } catch (error) {
      await app.screenshot("launch-failed").catch(() => {});
      await app.close();
      throw new Error(
        `${error.message}\n--- program output ---\n${output.text}`,
      );
    }
  }
  return app;
}

// Properties of the program's X window, read with xwininfo and xprop.
export function xWindowProperties(title) {
  const tree = execFileSync("xwininfo", ["-root", "-tree"], {
    encoding: "utf8",
  });
  const line = tree.split("\n").find((l) => l.includes(`"${title}"`));
  if (!line) return null;
  const id = line.trim().split(/\s+/)[0];
  return {
    id,
    info: execFileSync("xwininfo", ["-id", id], { encoding: "utf8" }),
    props: execFileSync("xprop", ["-id", id], { encoding: "utf8" }),
  };
}
