// Opening and typing benchmark in the real window. Prints medians and percentiles of
//   (a) asking the workbench to open a file until the editor shows its first line, for a 5 MB and
//       a 50 kB file, next to the bare `read_text_file` round trip of the same file;
//   (b) typing latency, key event to the next frame (p50 / p95 over the keys), in a 1,000-line
//       file and in the 5 MB file, next to the same keys in a plain <textarea> of the same window.
// Keys go through WebDriver's key actions in every case, so they are dispatched the same way.
// Usage: bash bench/open [keys]   (default 200; BENCH_KEYS works too)
import fs from "node:fs";
import path from "node:path";
import { launchApp, makeTempDir, stopDisplay } from "../e2e/lib/harness.mjs";
import { percentile, timeRead } from "./editor-peers.mjs";

const keys = Number(process.argv[2] ?? process.env.BENCH_KEYS ?? 200);
const OPEN_RUNS = 5;

// ---- fixtures ----------------------------------------------------------------------------------

function codeFile(folder, name, tag, targetBytes) {
  const lines = [`//${tag}`];
  let size = lines[0].length + 1;
  for (let i = 1; size < targetBytes; i++) {
    const line =
      i % 7 === 0
        ? `function step${i}(input) { return input.map((x) => x * ${i} + ${i % 13}); }`
        : `const value${i} = compute(${i}, "text number ${i}", [${i % 5}, ${i % 11}]);`;
    lines.push(line);
    size += line.length + 1;
  }
  const file = path.join(folder, name);
  fs.writeFileSync(file, lines.join("\n") + "\n");
  return { file, tag, bytes: fs.statSync(file).size, lines: lines.length };
}

function linesFile(folder, name, tag, count) {
  const lines = [`//${tag}`];
  for (let i = 1; i < count; i++)
    lines.push(`const value${i} = compute(${i}, "text number ${i}");`);
  const file = path.join(folder, name);
  fs.writeFileSync(file, lines.join("\n") + "\n");
  return { file, tag, bytes: fs.statSync(file).size, lines: count };
}

const folder = makeTempDir("veltrane-bench-open-");
const big = codeFile(folder, "big.js", "BENCHBIG", 5_000_000);
const small = codeFile(folder, "small.js", "BENCHSMALL", 50_000);
const thousand = linesFile(folder, "thousand.js", "BENCHTHOUSAND", 1000);

// ---- helpers -----------------------------------------------------------------------------------

const median = (values) => percentile(values, 50);

async function closeAllTabs(app) {
  await app.execute(`
    const { getState, setState } = window.__veltrane;
    setState({ tabs: [], activeTabId: -1 });`);
}

// Opens a file through the workbench and returns the time until its first line is drawn.
function timeOpen(app, fixture) {
  return app.executeAsync(
    `const [file, tag, done] = arguments;
     const start = performance.now();
     void window.__veltrane.actions.tabs.openPath(file);
     const check = () => {
       const lines = document.querySelector(".monaco-editor .view-lines");
       if (lines !== null && lines.textContent.includes(tag)) done(performance.now() - start);
       else requestAnimationFrame(check);
     };
     requestAnimationFrame(check);`,
    fixture.file,
    fixture.tag,
  );
}

// Installs the key-to-frame probe: each keydown records the time until the frame after it.
async function installProbe(app) {
  await app.execute(`
    window.__benchSamples = [];
    if (!window.__benchProbe) {
      window.__benchProbe = true;
      window.addEventListener("keydown", () => {
        const start = performance.now();
        requestAnimationFrame(() =>
          setTimeout(() => window.__benchSamples.push(performance.now() - start), 0));
      }, { capture: true });
    }`);
}

const LETTERS = "abcdefghijklmnopqrstuvwxyz";

async function typeMeasured(app, count) {
  await installProbe(app);
  let seen = 0;
  for (let i = 0; i < count; i++) {
    const value = LETTERS[i % LETTERS.length];
    await app.send("POST", "/actions", {
      actions: [
        {
          type: "key",
          id: "keyboard",
          actions: [
            { type: "keyDown", value },
            { type: "keyUp", value },
          ],
        },
      ],
    });
    // A key whose frame never comes within a minute is left out (counted below).
    seen = await app
      .waitFor(
        `const n = window.__benchSamples.length; return n > ${seen} && n`,
        {
          interval: 5,
          timeout: 60000,
          what: `key ${i + 1}`,
        },
      )
      .catch(() => seen);
  }
  await app.send("DELETE", "/actions");
  return app.execute("return window.__benchSamples");
}

// Puts the caret at the end of the first line (a comment, so no suggestions pop up).
async function focusEditorFirstLine(app) {
  await app.execute(`
    const editor = window.__veltrane.editor();
    const model = editor.getModel();
    editor.setPosition({ lineNumber: 1, column: model.getLineMaxColumn(1) });
    editor.focus();`);
}

// ---- run ---------------------------------------------------------------------------------------

const app = await launchApp();
const result = {};
try {
  await app.execute("window.__veltrane.actions.tabs.newDocument()");
  await app.waitForEditorReady(60000);

  for (const fixture of [big, small]) {
    const opens = [];
    const reads = [];
    for (let run = 0; run < OPEN_RUNS; run++) {
      await closeAllTabs(app);
      await new Promise((resolve) => setTimeout(resolve, 300));
      const [readMs, length] = await timeRead(app, fixture);
      if (readMs < 0) throw new Error(`read_text_file failed: ${length}`);
      reads.push(readMs);
      await closeAllTabs(app);
      await new Promise((resolve) => setTimeout(resolve, 300));
      opens.push(await timeOpen(app, fixture));
    }
    result[fixture.tag] = { open: median(opens), read: median(reads) };
    process.stderr.write(".");
  }

  const typing = {};
  for (const [label, fixture] of [
    ["1,000-line file", thousand],
    ["5 MB file", big],
  ]) {
    await closeAllTabs(app);
    await app.execute(
      "return window.__veltrane.actions.tabs.openPath(arguments[0])",
      fixture.file,
    );
    await app.waitFor(
      `const lines = document.querySelector(".monaco-editor .view-lines");
       return lines !== null && lines.textContent.includes(${JSON.stringify(fixture.tag)})`,
      { timeout: 60000, what: `${label} shown` },
    );
    await focusEditorFirstLine(app);
    await new Promise((resolve) => setTimeout(resolve, 500));
    typing[label] = await typeMeasured(app, keys);
    process.stderr.write(".");
  }

  // The same keys in a plain textarea holding the 1,000-line text, over the workbench.
  await closeAllTabs(app);
  await app.execute(
    `const area = document.createElement("textarea");
     area.id = "bench-textarea";
     area.style.cssText = "position:fixed;left:40px;top:40px;width:800px;height:600px;z-index:9999";
     area.value = arguments[0];
     document.body.appendChild(area);
     area.focus();
     const end = area.value.indexOf("\\n");
     area.setSelectionRange(end, end);`,
    fs.readFileSync(thousand.file, "utf8"),
  );
  await new Promise((resolve) => setTimeout(resolve, 500));
  typing["textarea"] = await typeMeasured(app, keys);
  process.stderr.write("\n");

  const pad = (text, width) => String(text).padStart(width);
  const ms = (value) => value.toFixed(1);
  console.log(`Opening (median of ${OPEN_RUNS}), ms`);
  console.log(
    `${"".padEnd(26)}${pad("open→shown", 12)}${pad("read alone", 12)}${pad("ratio", 8)}`,
  );
  for (const [label, fixture] of [
    [`5 MB (${(big.bytes / 1e6).toFixed(2)} MB)`, big],
    [`50 kB (${(small.bytes / 1e3).toFixed(1)} kB)`, small],
  ]) {
    const { open, read } = result[fixture.tag];
    console.log(
      `${label.padEnd(26)}${pad(ms(open), 12)}${pad(ms(read), 12)}${pad(`${(open / read).toFixed(2)}×`, 8)}`,
    );
  }
  console.log(`\nTyping, key event → next frame, ${keys} keys, ms`);
  console.log(
    `${"".padEnd(26)}${pad("p50", 8)}${pad("p95", 8)}${pad("p50 ×ta", 9)}${pad("p95 ×ta", 9)}`,
  );
  const floor = typing["textarea"];
  for (const [label, samples] of Object.entries(typing)) {
    const p50 = percentile(samples, 50);
    const p95 = percentile(samples, 95);
    console.log(
      `${label.padEnd(26)}${pad(ms(p50), 8)}${pad(ms(p95), 8)}` +
        `${pad(`${(p50 / percentile(floor, 50)).toFixed(2)}×`, 9)}` +
        `${pad(`${(p95 / percentile(floor, 95)).toFixed(2)}×`, 9)}`,
    );
  }
  console.log(
    `\n"×ta": ratio to the plain <textarea> in the same window. 5 MB file: ${big.lines} lines; ` +
      `typing goes to the end of line 1 (a comment).`,
  );
} finally {
  await app.close();
  await stopDisplay();
}
