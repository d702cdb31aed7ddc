// Frame benchmark: where the time of one key goes, in the 1,000-line file, at three window sizes,
// Veltrane Studio against Chromium --app showing the very same built page. Keys are typed within
// the view (words inside a line in the middle of the file) and, reported apart, at the end of
// line 1, where the line outgrows the view and each key scrolls it sideways. Each key is split into
//   the key's own script (the editor's type command, run synchronously),
//   until the frame callback (the editor draws in its own callback, which comes first),
//   the engine's rendering after the frame callbacks (until a task can run again),
// and the median of each part is printed per size with the ratio this program / Chromium. A part
// that grows with the window's area is work done on the whole window every frame.
// With --marks the file is tracked and changed in a Git repository, and this program is measured
// with its change marks on against the same run with them off (ratio on / off); no Chromium.
// Usage: bash bench/frame [--marks] [keys]   (default 100; BENCH_KEYS too)
import {
  FIELDS,
  fixtures,
  longScripts,
  measureBoth,
  measureMarks,
  median,
  openAndWait,
  PLACES,
  typeSplit,
  trackAndChange,
  typeIntoField,
  typeThroughWindow,
} from "./editor-peers.mjs";

const marksRun = process.argv.includes("--marks");
const keys = Number(
  process.argv.slice(2).find((arg) => arg !== "--marks") ??
    process.env.BENCH_KEYS ??
    100,
);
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
const { folder, thousand } = fixtures();
if (marksRun) trackAndChange(folder, [thousand]);

async function measure(app) {
  await longScripts(app);
  await app.setWindowRect({ x: 0, y: 0, ...SIZES[1] }).catch(() => {});
  await app.waitForAppReady(60000);
  await openAndWait(app, thousand);
  await typeSplit(app, keys); // the script engine warms up on the same work first
  const bySize = [];
  for (const size of SIZES) {
    await app.setWindowRect({ x: 0, y: 0, ...size }).catch(() => {});
    await sleep(1000);
    const byPlace = {};
    for (const place of PLACES)
      byPlace[place] = await typeSplit(app, keys, { place });
    byPlace.window = await typeThroughWindow(app, keys);
    bySize.push(byPlace);
    process.stderr.write(".");
  }
  // The other text fields, at the largest size, where work on the whole window shows most.
  if (!marksRun) {
    const fields = {};
    for (const field of FIELDS)
      fields[field.name] = await typeIntoField(app, keys, field);
    bySize.fields = fields;
  }
  return bySize;
}

const figures = marksRun
  ? await measureMarks(measure)
  : await measureBoth(measure);
const { veltrane: v, chromium: c } = marksRun
  ? { veltrane: figures.on, chromium: figures.off }
  : figures;
const [first, second] = marksRun
  ? ["marks on", "marks off"]
  : ["Veltrane", "Chromium"];

const pad = (text, width) => String(text).padStart(width);
console.log(
  `${"ms per key, median".padEnd(50)}${pad(first, 10)}${pad(second, 10)}${pad("ratio", 8)}`,
);
const TITLES = {
  view: "typing within the view",
  end: "typing at the end of line 1, scrolling sideways",
  window: "typing within the view, keys through the window",
};
// Keys through the window are timed from their keydown: the key's script is inside "until the
// frame callback" there.
const WINDOW_PARTS = [
  ["keydown until the frame callback", "untilFrame"],
  ["rendering after the frame callbacks", "rendering"],
];
for (const place of [...PLACES, "window"]) {
  console.log(`\n${TITLES[place]}`);
  SIZES.forEach(({ width, height }, i) => {
    console.log(`window ${width}×${height}`);
    for (const [label, key] of place === "window" ? WINDOW_PARTS : PARTS) {
      const [a, b] = [median(v[i][place][key]), median(c[i][place][key])];
      console.log(
        `  ${label.padEnd(48)}${pad(a.toFixed(1), 10)}${pad(b.toFixed(1), 10)}${pad(`${(a / b).toFixed(2)}×`, 8)}`,
      );
    }
    if (place !== "window") {
      console.log(
        `  ${"keys typed while scrolled sideways".padEnd(48)}${pad(v[i][place].scrolled, 10)}${pad(c[i][place].scrolled, 10)}`,
      );
    }
  });
}
if (!marksRun) {
  const { width, height } = SIZES[SIZES.length - 1];
  console.log(
    `\nkeys through the window into the other text fields, window ${width}×${height}`,
  );
  for (const { name } of FIELDS) {
    console.log(`${name}`);
    for (const [label, key] of WINDOW_PARTS) {
      const [a, b] = [median(v.fields[name][key]), median(c.fields[name][key])];
      console.log(
        `  ${label.padEnd(48)}${pad(a.toFixed(1), 10)}${pad(b.toFixed(1), 10)}${pad(`${(a / b).toFixed(2)}×`, 8)}`,
      );
    }
  }
}
console.log(
  `\n${keys} keys per size and case after ${keys} keys of warm-up in a 1,000-line file, through ` +
    `the editor's type command: within the view, words typed into the string of a line in the ` +
    `middle of the file (30 keys a line); at the end, letters after the comment of line 1. Keys ` +
    `through the window: the same words as WebDriver key actions, through each engine's own text ` +
    `input, timed in the page from the keydown. Timer resolution is 1 ms in WebKit.` +
    (marksRun
      ? ` Ratio = change marks on / off, both Veltrane, in a file tracked in a Git repository ` +
        `and changed (marks drawn with them on: ${figures.checks.on.marks}, index reads ` +
        `${figures.checks.on.indexReads}; with them off: ${figures.checks.off.marks} and ` +
        `${figures.checks.off.indexReads}).`
      : ""),
);
