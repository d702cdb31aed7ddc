// Frame benchmark: where the time of one key goes, in the 1,000-line file, at three window sizes,
// Veltrane Studio against Chromium --app showing the very same built page. Each key is split into
//   the key's own script (the editor's type command, run synchronously),
//   until the frame callback (the editor draws in its own callback, which comes first),
//   the engine's rendering after the frame callbacks (until a task can run again),
// and the median of each part is printed per size with the ratio this program / Chromium. A part
// that grows with the window's area is work done on the whole window every frame.
// Usage: bash bench/frame [keys]   (default 100; BENCH_KEYS too)
import { fixtures, longScripts, measureBoth, median, openAndWait } from "./editor-peers.mjs";

const keys = Number(process.argv[2] ?? process.env.BENCH_KEYS ?? 100);
const SIZES = [
  { width: 900, height: 560 },
  { width: 1320, height: 820 },
  { width: 1800, height: 1000 },
];
const PARTS = [
  ["the key's script", "script"],
  ["until the frame callback", "untilFrame"],
  ["rendering after the frame callbacks", "rendering"],
];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const { thousand } = fixtures();

function typeSplit(app, count) {
  return app.executeAsync(
    `const [count, done] = arguments;
     const editor = window.__veltrane.editor();
     const parts = { script: [], untilFrame: [], rendering: [] };
     const next = (i) => {
       if (i >= count) return done(parts);
       const start = performance.now();
       editor.trigger("keyboard", "type", { text: "abcdefghijklmnopqrstuvwxyz"[i % 26] });
       const typed = performance.now();
       requestAnimationFrame(() => {
         const framed = performance.now();
         setTimeout(() => {
           parts.script.push(typed - start);
           parts.untilFrame.push(framed - typed);
           parts.rendering.push(performance.now() - framed);
           setTimeout(() => next(i + 1), 20);
         }, 0);
       });
     };
     next(0);`,
    count,
  );
}

async function measure(app) {
  await longScripts(app);
  await app.setWindowRect({ x: 0, y: 0, ...SIZES[1] }).catch(() => {});
  await app.waitForAppReady(60000);
  await openAndWait(app, thousand);
  await app.execute(`
    const editor = window.__veltrane.editor();
    editor.setPosition({ lineNumber: 1, column: editor.getModel().getLineMaxColumn(1) });
    editor.focus();`);
  await sleep(500);
  await typeSplit(app, keys); // the script engine warms up on the same work first
  const bySize = [];
  for (const size of SIZES) {
    await app.setWindowRect({ x: 0, y: 0, ...size }).catch(() => {});
    await sleep(1000);
    await app.execute("window.__veltrane.editor().focus()");
    bySize.push(await typeSplit(app, keys));
    process.stderr.write(".");
  }
  return bySize;
}

const { veltrane: v, chromium: c } = await measureBoth(measure);

const pad = (text, width) => String(text).padStart(width);
console.log(`${"ms per key, median".padEnd(50)}${pad("Veltrane", 10)}${pad("Chromium", 10)}${pad("ratio", 8)}`);
SIZES.forEach(({ width, height }, i) => {
  console.log(`window ${width}×${height}`);
  for (const [label, key] of PARTS) {
    const [a, b] = [median(v[i][key]), median(c[i][key])];
    console.log(`  ${label.padEnd(48)}${pad(a.toFixed(1), 10)}${pad(b.toFixed(1), 10)}${pad(`${(a / b).toFixed(2)}×`, 8)}`);
  }
});
console.log(
  `\n${keys} keys per size after ${keys} keys of warm-up, at the end of line 1 of a 1,000-line file ` +
    `(a comment), through the editor's type command. Timer resolution is 1 ms in WebKit.`,
);
