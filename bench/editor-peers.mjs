// The two peers of the editor and memory benchmarks: Veltrane Studio running its own page, and
// Chromium in --app mode showing the very same built page (ui/dist) from a loopback HTTP server.
// Both are driven through W3C WebDriver (WebKitWebDriver / chromedriver) with the harness's App,
// so every page-side script below runs unchanged in either.
//
// Outside the program's window the page has no `invoke` channel. For Chromium the server injects
// a small stand-in before the page's own scripts: it answers the start-up commands with what a
// fresh profile answers, and `read_text_file` by fetching the file from this server (a real read
// and a real round trip, like an Electron editor's IPC). Nothing of this is part of the product.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import path from "node:path";
import {
  App,
  childPids,
  descendantPids,
  ensureDisplay,
  freePort,
  Key,
  launchApp,
  makeTempDir,
  repoRoot,
  request,
  stopDisplay,
} from "../e2e/lib/harness.mjs";

export const CHROMIUM = "/usr/lib/chromium/chromium";
export const CHROMEDRIVER = "/usr/lib/chromium/chromedriver";
export const WINDOW = { width: 1320, height: 820 };

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Debian's Chromium and its driver, installed when missing.
export function ensureChromium() {
  if (fs.existsSync(CHROMIUM) && fs.existsSync(CHROMEDRIVER)) return;
  process.stderr.write(
    "installing chromium and chromium-driver with apt-get…\n",
  );
  const sudo = process.getuid?.() === 0 ? [] : ["sudo"];
  const run = (args) =>
    execFileSync(
      sudo.length ? "sudo" : args[0],
      sudo.length ? args : args.slice(1),
      {
        stdio: ["ignore", "ignore", "inherit"],
        env: { ...process.env, DEBIAN_FRONTEND: "noninteractive" },
      },
    );
  run(["apt-get", "update"]);
  run([
    "apt-get",
    "install",
    "-y",
    "--no-install-recommends",
    "chromium",
    "chromium-driver",
  ]);
}

// ---- the page over loopback HTTP ---------------------------------------------------------------

const STAND_IN = `(() => {
  const answers = {
    startup_paths: { folder: null, files: [], errors: [] },
    edition_info: { edition: "standalone", resources_loaded: false },
    list_installed_plugins: [],
    list_installed_templates: [],
    app_version: "1.0.0",
  };
  const invoke = {
    async postMessage({ cmd, args }) {
      if (cmd === "read_text_file") {
        const response = await fetch("/__bench/read?path=" + encodeURIComponent(args.path));
        if (!response.ok) throw new Error(await response.text());
        return response.json();
      }
      if (Object.prototype.hasOwnProperty.call(answers, cmd)) return structuredClone(answers[cmd]);
      throw new Error(cmd + ": not available in this page");
    },
  };
  window.webkit = { messageHandlers: { invoke } };
})();`;

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".ttf": "font/ttf",
};

// Serves `dist` on 127.0.0.1 with the stand-in injected into index.html; resolves { url, close }.
export function servePage(dist = path.join(repoRoot, "ui/dist")) {
  const index = fs
    .readFileSync(path.join(dist, "index.html"), "utf8")
    .replace(
      "<head>",
      '<head>\n    <script src="/__bench/stand-in.js"></script>',
    );
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    const send = (status, type, body) => {
      response.writeHead(status, {
        "Content-Type": type,
        "Cache-Control": "no-store",
      });
      response.end(body);
    };
    if (url.pathname === "/__bench/stand-in.js")
      return send(200, TYPES[".js"], STAND_IN);
    if (url.pathname === "/__bench/read") {
      const file = url.searchParams.get("path") ?? "";
      fs.readFile(file, "utf8", (error, content) => {
        if (error) send(404, "text/plain", `${file}: ${error.message}`);
        else send(200, TYPES[".json"], JSON.stringify({ path: file, content }));
      });
      return;
    }
    if (url.pathname === "/" || url.pathname === "/index.html")
      return send(200, TYPES[".html"], index);
    const file = path.join(
      dist,
      path
        .normalize(decodeURIComponent(url.pathname))
        .replace(/^(\.\.[/\\])+/, ""),
    );
    if (!file.startsWith(dist)) return send(403, "text/plain", "outside");
    fs.readFile(file, (error, body) => {
      if (error) send(404, "text/plain", "not found");
      else
        send(
          200,
          TYPES[path.extname(file)] ?? "application/octet-stream",
          body,
        );
    });
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}/`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

// ---- Chromium through chromedriver -------------------------------------------------------------

// Starts chromedriver and a headful Chromium --app window on the page; returns a harness App whose
// appPid is Chromium's browser process (its renderer, GPU and utility processes descend from it).
export async function launchChromium(url) {
  ensureChromium();
  await ensureDisplay();
  const port = await freePort();
  const output = { text: "" };
  const driver = spawn(
    CHROMEDRIVER,
    [`--port=${port}`, "--allowed-ips=127.0.0.1"],
    {
      stdio: ["ignore", "pipe", "pipe"],
      env: { ...process.env, GSETTINGS_BACKEND: "memory", NO_AT_BRIDGE: "1" },
    },
  );
  driver.stdout.on("data", (chunk) => (output.text += chunk));
  driver.stderr.on("data", (chunk) => (output.text += chunk));
  const base = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 15000;
  for (;;) {
    try {
      const status = await request(base, "GET", "/status");
      if (status.ready) break;
    } catch (error) {
      if (Date.now() > deadline)
        throw new Error(`chromedriver did not start: ${error.message}`);
    }
    await sleep(50);
  }
  const args = [
    `--app=${url}`,
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    `--user-data-dir=${makeTempDir("veltrane-bench-chromium-")}`,
    `--window-size=${WINDOW.width},${WINDOW.height}`,
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const created = await request(base, "POST", "/session", {
    capabilities: {
      alwaysMatch: { "goog:chromeOptions": { binary: CHROMIUM, args } },
    },
  });
  const appPid = childPids(driver.pid).find((pid) => {
    try {
      return fs.readlinkSync(`/proc/${pid}/exe`) === CHROMIUM;
    } catch {
      return false;
    }
  });
  return new App({
    driver,
    base,
    session: created.sessionId,
    dataDir: null,
    output,
    appPid,
  });
}

// ---- measuring ---------------------------------------------------------------------------------

function pssOf(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    return Number(text.match(/^Pss:\s+(\d+) kB/m)?.[1] ?? 0);
  } catch {
    return 0;
  }
}

// Whole-tree PSS (KiB) of a process and all its descendants, with the number of processes.
export function treePss(root) {
  const pids = [root, ...descendantPids(root)];
  return {
    kib: pids.reduce((sum, pid) => sum + pssOf(pid), 0),
    processes: pids.length,
  };
}

function cpuOf(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return Number(fields[11]) + Number(fields[12]); // utime + stime, in clock ticks
  } catch {
    return 0;
  }
}

// CPU time (ms) used so far by a process and all its descendants, all threads included. Unlike
// wall-clock figures it hardly moves when other work shares the machine.
export function treeCpuMs(root) {
  const pids = [root, ...descendantPids(root)];
  return pids.reduce((sum, pid) => sum + cpuOf(pid), 0) * 10; // USER_HZ = 100
}

export function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  const rank = Math.min(
    sorted.length - 1,
    Math.max(0, Math.ceil((p / 100) * sorted.length) - 1),
  );
  return sorted[rank];
}

export const median = (values) => percentile(values, 50);

// ---- fixtures and page-side steps shared by both peers ------------------------------------------

export function fixtures() {
  const folder = makeTempDir("veltrane-bench-editor-");
  const lines = (count, line) =>
    Array.from({ length: count }, (_, i) => line(i));
  const write = (name, tag, body) => {
    const file = path.join(folder, name);
    fs.writeFileSync(file, `//${tag}\n${body.join("\n")}\n`);
    const text = fs.readFileSync(file, "utf8");
    return {
      file,
      tag,
      bytes: text.length,
      lines: text.split("\n").length - 1,
    };
  };
  const thousand = write(
    "thousand.js",
    "BENCHTHOUSAND",
    lines(
      999,
      (i) => `const value${i + 1} = compute(${i + 1}, "text number ${i + 1}");`,
    ),
  );
  const body = [];
  for (let i = 1, size = 0; size < 5_000_000; i++) {
    const line =
      i % 7 === 0
        ? `function step${i}(input) { return input.map((x) => x * ${i} + ${i % 13}); }`
        : `const value${i} = compute(${i}, "text number ${i}", [${i % 5}, ${i % 11}]);`;
    body.push(line);
    size += line.length + 1;
  }
  const big = write("big.js", "BENCHBIG", body);
  return { folder, thousand, big };
}

// Both drivers default to a 30 s script timeout; the typing loops take longer.
export async function longScripts(app) {
  await app.send("POST", "/timeouts", { script: 600000 });
}

export async function sizeWindow(app) {
  await app.setWindowRect({ x: 0, y: 0, ...WINDOW }).catch(() => {});
}

export async function closeAllTabs(app) {
  await app.execute(
    "window.__veltrane.setState({ tabs: [], activeTabId: -1 })",
  );
  await sleep(300);
}

// Opens a file through the workbench; resolves [ms until its first line is drawn, ms of the
// read_text_file round trip inside it].
export function timeOpen(app, fixture) {
  return app.executeAsync(
    `const [file, tag, done] = arguments;
     const channel = window.webkit.messageHandlers.invoke;
     const original = channel.postMessage;
     let read = -1;
     channel.postMessage = function (message) {
       const sent = performance.now();
       const reply = original.call(this, message);
       if (message.cmd === "read_text_file")
         reply.then(() => { read = performance.now() - sent; }, () => {});
       return reply;
     };
     const start = performance.now();
     void window.__veltrane.actions.tabs.openPath(file);
     const check = () => {
       const lines = document.querySelector(".monaco-editor .view-lines");
       if (lines !== null && lines.textContent.includes(tag)) {
         const shown = performance.now() - start;
         delete channel.postMessage;
         if (channel.postMessage !== original) channel.postMessage = original;
         done([shown, read]);
       } else requestAnimationFrame(check);
     };
     requestAnimationFrame(check);`,
    fixture.file,
    fixture.tag,
  );
}

// The bare read_text_file round trip of the same file.
export function timeRead(app, fixture) {
  return app.executeAsync(
    `const [file, done] = arguments;
     const start = performance.now();
     window.webkit.messageHandlers.invoke
       .postMessage({ cmd: "read_text_file", args: { path: file } })
       .then((reply) => done([performance.now() - start, reply.content.length]),
             (error) => done([-1, String(error)]));`,
    fixture.file,
  );
}

export async function openAndWait(app, fixture) {
  await app.execute(
    "return window.__veltrane.actions.tabs.openPath(arguments[0])",
    fixture.file,
  );
  await app.waitFor(
    `const lines = document.querySelector(".monaco-editor .view-lines");
     return lines !== null && lines.textContent.includes(${JSON.stringify(fixture.tag)})`,
    { timeout: 60000, what: `${fixture.tag} shown` },
  );
}

// Where the keys go:
//   "view": words typed inside the visible width of a line in the middle of the file (revealed in
//           the centre of the editor), inside the line's string literal (so no suggestions open);
//           after WORD_RUN keys, or sooner near the right edge, the caret moves on to the next
//           line, untimed, so the typed text never leaves the visible width. What typing is.
//   "end":  letters at the end of line 1 (a comment, so no suggestions open); after ~100 keys the
//           line is wider than the view and every key scrolls it sideways, which repaints
//           everything by nature.
export const PLACES = ["view", "end"];
const WORD_RUN = 30;
// In the page: the column just inside the first string literal of a line (else 17).
const VIEW_COLUMN = `(model, line) => {
  const quote = model.getLineContent(line).indexOf('"');
  return quote >= 0 ? quote + 2 : Math.min(17, model.getLineMaxColumn(line));
}`;

async function placeCaret(app, place) {
  await app.execute(
    `const [place] = arguments;
     const column = ${VIEW_COLUMN};
     const editor = window.__veltrane.editor();
     const model = editor.getModel();
     const line = place === "end" ? 1 : Math.floor(model.getLineCount() / 2);
     editor.setPosition({
       lineNumber: line,
       column: place === "end" ? model.getLineMaxColumn(1) : column(model, line),
     });
     editor.revealLineInCenter(line);
     // Typing at the end of line 1 before may have left the view scrolled sideways.
     if (place === "view") editor.setScrollLeft(0);
     editor.focus();`,
    place,
  );
  await sleep(500);
}

// Types `count` keys at `place` through the editor's own type command, one at a time, and splits
// each into the key's own script, the time until the frame callback, and the engine's rendering
// after the frame callbacks (until a task can run again); total is the sum, key → the frame after
// it. Resolves { total, script, untilFrame, rendering }, each a list of ms.
export async function typeSplit(
  app,
  count,
  { place = "view", gapMs = 20 } = {},
) {
  await placeCaret(app, place);
  return app.executeAsync(
    `const [count, gapMs, place, run, done] = arguments;
     const column = ${VIEW_COLUMN};
     const editor = window.__veltrane.editor();
     const text = place === "end" ? "abcdefghijklmnopqrstuvwxyz" : "the quick brown fox jumps over a lazy dog ";
     const parts = { total: [], script: [], untilFrame: [], rendering: [], scrolled: 0 };
     let onLine = 0;
     // Whether the caret is near the right edge of the typing area.
     const nearEdge = () => {
       const layout = editor.getLayoutInfo();
       const caret = editor.getScrolledVisiblePosition(editor.getPosition());
       return caret !== null && caret.left + 40 > layout.contentLeft + layout.contentWidth;
     };
     const next = (i) => {
       if (i >= count) return done(parts);
       if (place === "view" && (onLine >= run || nearEdge())) {
         // The move to the next line is drawn before the next key is timed.
         const line = editor.getPosition().lineNumber + 1;
         editor.setPosition({ lineNumber: line, column: column(editor.getModel(), line) });
         onLine = 0;
         return requestAnimationFrame(() => setTimeout(() => key(i), gapMs));
       }
       key(i);
     };
     const key = (i) => {
       onLine++;
       if (editor.getScrollLeft() > 0) parts.scrolled++;
       const start = performance.now();
       editor.trigger("keyboard", "type", { text: text[i % text.length] });
       const typed = performance.now();
       requestAnimationFrame(() => {
         const framed = performance.now();
         setTimeout(() => {
           const end = performance.now();
           parts.total.push(end - start);
           parts.script.push(typed - start);
           parts.untilFrame.push(framed - typed);
           parts.rendering.push(end - framed);
           setTimeout(() => next(i + 1), gapMs);
         }, 0);
       });
     };
     next(0);`,
    count,
    gapMs,
    place,
    WORD_RUN,
  );
}

// Types `count` keys as a person does: each goes through the window's own input (WebDriver key
// actions), into whatever element the editor takes its input with, within the view as
// typeSplit's "view". Each is timed in the page from its keydown to the frame after it (the frame
// callback, then a task). What the driver takes to deliver a key is not counted; the caret moves
// to the next line (untimed) after WORD_RUN keys. Resolves { total, untilFrame, rendering }.
export async function typeThroughWindow(app, count, { gapMs = 20 } = {}) {
  await placeCaret(app, "view");
  await app.execute(
    `window.__benchKeys = [];
     window.__benchKeyListener ??= (() => {
       const listener = () => {
         const start = performance.now();
         requestAnimationFrame(() => {
           const framed = performance.now();
           setTimeout(() => {
             const end = performance.now();
             window.__benchKeys.push([end - start, framed - start, end - framed]);
           }, 0);
         });
       };
       window.addEventListener("keydown", listener, true);
       return listener;
     })();`,
  );
  const text = "the quick brown fox jumps over a lazy dog ";
  for (let i = 0; i < count; i++) {
    if (i > 0 && i % WORD_RUN === 0) {
      await app.execute(
        `const column = ${VIEW_COLUMN};
         const editor = window.__veltrane.editor();
         const line = editor.getPosition().lineNumber + 1;
         editor.setPosition({ lineNumber: line, column: column(editor.getModel(), line) });`,
      );
      await sleep(gapMs + 20);
    }
    await app.typeKeys(text[i % text.length]);
    await sleep(gapMs);
  }
  await app.waitFor(`return window.__benchKeys.length >= ${count}`, {
    timeout: 10000,
    what: "every key's frame",
  });
  const samples = await app.execute("return window.__benchKeys.splice(0)");
  return {
    total: samples.map((sample) => sample[0]),
    untilFrame: samples.map((sample) => sample[1]),
    rendering: samples.map((sample) => sample[2]),
  };
}

// The text fields a person types into besides the editor: how each is opened from the page, and
// the field itself. Keys typed there are words without Enter, so nothing is run or sent.
export const FIELDS = [
  {
    name: "the command palette",
    open: `window.__veltrane.actions.palette.setPaletteMode("commands")`,
    selector: ".palette-input",
  },
  {
    name: "the search field",
    open: `window.__veltrane.actions.palette.closePalette();
           window.__veltrane.setState({ sidebar: true, sidebarView: "search" })`,
    selector: ".search-input",
  },
  {
    name: "the command line",
    open: `window.__veltrane.actions.terminal.setTerminalOpen(true)`,
    selector: ".terminal-input",
  },
  {
    name: "the assistant's prompt",
    open: `window.__veltrane.actions.terminal.setTerminalOpen(false);
           window.__veltrane.setState({ aiOpen: true })`,
    selector: ".ai-question",
  },
];

const BACKSPACE = "\uE003"; // WebDriver's key

// Types `count` keys into `field` through the window (WebDriver key actions), each timed in the
// page from its keydown to the frame after it, as typeThroughWindow. The field is emptied after.
export async function typeIntoField(app, count, field, { gapMs = 20 } = {}) {
  await app.execute(field.open);
  await app.waitFor(
    `return document.querySelector(${JSON.stringify(field.selector)}) !== null`,
    { timeout: 10000, what: field.name },
  );
  await app.execute(
    `document.querySelector(arguments[0]).focus();
     window.__benchKeys = [];
     window.__benchKeyListener ??= (() => {
       const listener = () => {
         const start = performance.now();
         requestAnimationFrame(() => {
           const framed = performance.now();
           setTimeout(() => {
             const end = performance.now();
             window.__benchKeys.push([end - start, framed - start, end - framed]);
           }, 0);
         });
       };
       window.addEventListener("keydown", listener, true);
       return listener;
     })();`,
    field.selector,
  );
  await sleep(300);
  const text = "the quick brown fox jumps over a lazy dog ";
  for (let i = 0; i < count; i++) {
    // A long line of words would scroll the field; it starts again every few words.
    if (i > 0 && i % WORD_RUN === 0) {
      await app.press([Key.Control, "a"]);
      await app.press([BACKSPACE]);
      await sleep(gapMs + 20);
      await app.execute("window.__benchKeys.splice(-2)");
    }
    await app.typeKeys(text[i % text.length]);
    await sleep(gapMs);
  }
  await app.waitFor(`return window.__benchKeys.length >= ${count}`, {
    timeout: 10000,
    what: "every key's frame",
  });
  const samples = await app.execute("return window.__benchKeys.splice(0)");
  await app.press([Key.Control, "a"]);
  await app.press([BACKSPACE]);
  return {
    total: samples.map((sample) => sample[0]),
    untilFrame: samples.map((sample) => sample[1]),
    rendering: samples.map((sample) => sample[2]),
  };
}

// The key → next frame samples of typeSplit (ms).
export async function typeMeasured(app, count, options = {}) {
  return (await typeSplit(app, count, options)).total;
}

// Serves the built page, measures this program and then Chromium on it with `measure(app)`, and
// returns both figures; every process is ended, whatever fails.
export async function measureBoth(measure) {
  const page = await servePage();
  const figures = {};
  try {
    process.stderr.write("Veltrane Studio ");
    const app = await launchApp({ waitReady: false });
    try {
      figures.veltrane = await measure(app);
    } finally {
      await app.close();
    }
    await sleep(1000);
    process.stderr.write("\nChromium --app ");
    const chromium = await launchChromium(page.url);
    try {
      figures.chromium = await measure(chromium);
    } finally {
      await chromium.close();
    }
    process.stderr.write("\n");
  } finally {
    await page.close();
    await stopDisplay();
  }
  return figures;
}

// ---- change marks on against off ----------------------------------------------------------------

// Makes the fixtures' folder a Git repository with every fixture committed, then changes a few
// lines of each (one replaced near the top, one added in the middle, one removed further down),
// so each file typed into is tracked and changed and its change marks have something to show.
export function trackAndChange(folder, list) {
  const git = (...args) =>
    execFileSync("git", ["-C", folder, ...args], {
      stdio: ["ignore", "ignore", "inherit"],
      env: {
        ...process.env,
        GIT_AUTHOR_NAME: "bench",
        GIT_AUTHOR_EMAIL: "bench@example.invalid",
        GIT_COMMITTER_NAME: "bench",
        GIT_COMMITTER_EMAIL: "bench@example.invalid",
      },
    });
  git("init", "-q");
  git("add", "-A");
  git("commit", "-q", "-m", "fixtures");
  for (const fixture of list) {
    const lines = fs.readFileSync(fixture.file, "utf8").split("\n");
    const middle = Math.floor(lines.length / 2);
    lines[3] = `${lines[3]} // changed`;
    lines.splice(middle - 5, 0, "// a line that is not in the index");
    lines.splice(middle + 40, 1);
    fs.writeFileSync(fixture.file, lines.join("\n"));
    const text = fs.readFileSync(fixture.file, "utf8");
    fixture.bytes = text.length;
    fixture.lines = text.split("\n").length - 1;
  }
}

// The change marks of the shown editor and the index reads made so far, in the page.
const MARK_STATE = `const editor = window.__veltrane.editor();
  const marks = editor === null ? 0 : editor.getModel().getAllDecorations()
    .filter((d) => (d.options.linesDecorationsClassName ?? "").includes("git-mark")).length;
  return { marks, indexReads: window.__benchIndexReads ?? 0 };`;

// Counts the page's git_index_text calls from now on.
const COUNT_INDEX_READS = `const channel = window.webkit.messageHandlers.invoke;
  if (window.__benchIndexReads === undefined) {
    window.__benchIndexReads = 0;
    const original = channel.postMessage;
    channel.postMessage = function (message) {
      if (message.cmd === "git_index_text") window.__benchIndexReads++;
      return original.call(this, message);
    };
  }`;

// Two runs' figures as one: lists joined, numbers averaged, records merged field by field.
// One side's runs joined: samples (arrays of numbers) are pooled, single figures (numbers) take
// their median, lists of anything else (one entry per window size) are joined entry by entry.
function joinFigures(runs) {
  const [first] = runs;
  if (Array.isArray(first) && first.every((entry) => typeof entry === "number"))
    return runs.flat();
  if (Array.isArray(first))
    return first.map((_, i) => joinFigures(runs.map((run) => run[i])));
  if (typeof first === "number") return median(runs);
  if (first !== null && typeof first === "object")
    return Object.fromEntries(
      Object.keys(first).map((key) => [
        key,
        joinFigures(runs.map((run) => run[key])),
      ]),
    );
  return first;
}

// Measures this program with `measure(app)` with the change marks on (the default) and off, the
// way a person switches them: in one window, switched between runs, in the order on, off, off, on
// (BENCH_CYCLES times, default 1, each cycle in a fresh window), so that neither the script
// engine's warming up nor a machine getting busier or quieter meanwhile weighs on one side. Each
// window first runs `measure` once untimed with the marks off. Each side's runs are joined. Fails
// when the marks were not drawn with them on, or the index was read with them off.
// Resolves { on, off, checks }.
export async function measureMarks(measure) {
  const runs = { on: [], off: [] };
  const checks = {};
  const cycles = Math.max(1, Number(process.env.BENCH_CYCLES ?? 1));
  const switchTo = async (app, on) => {
    await app.execute(
      `window.__veltrane.actions.gitWork.setChangeMarks(arguments[0]);
       window.__benchIndexReads = 0;`,
      on,
    );
    await closeAllTabs(app);
  };
  try {
    for (let cycle = 0; cycle < cycles; cycle++) {
      const app = await launchApp({ waitReady: false });
      try {
        await app.waitForAppReady(60000);
        await app.execute(COUNT_INDEX_READS);
        process.stderr.write("warming up ");
        await switchTo(app, false);
        await measure(app);
        for (const on of [true, false, false, true]) {
          process.stderr.write(on ? "\nmarks on " : "\nmarks off ");
          await switchTo(app, on);
          await sleep(1000);
          runs[on ? "on" : "off"].push(await measure(app));
          await sleep(1000);
          const state = await app.execute(MARK_STATE);
          checks[on ? "on" : "off"] = state;
          if (on && (state.marks === 0 || state.indexReads === 0))
            throw new Error(
              `change marks were not drawn: ${JSON.stringify(state)}`,
            );
          if (!on && (state.marks !== 0 || state.indexReads !== 0))
            throw new Error(
              `change marks ran while off: ${JSON.stringify(state)}`,
            );
        }
      } finally {
        await app.close();
      }
      process.stderr.write("\n");
    }
  } finally {
    await stopDisplay();
  }
  return { on: joinFigures(runs.on), off: joinFigures(runs.off), checks };
}
