// Memory benchmark: whole-tree PSS (the sum of smaps_rollup Pss over a process and all its
// descendants) of Veltrane Studio and of Chromium --app showing the very same built page, in the
// same run, at four moments:
//   start             the workbench drawn, 3 s settled;
//   1,000-line file   the file open in the editor, 3 s settled;
//   200 keys, 5 MB    after typing 200 keys into a 5 MB file (through the editor's type command);
//   15 s idle         the same, after 15 s without input.
// Prints MiB, the ratio Veltrane / Chromium, and each peer's growth over the 1,000-line figure.
// Usage: bash bench/memory [keys] [idle seconds]   (default 200 and 15)
import {
  closeAllTabs,
  fixtures,
  longScripts,
  measureBoth,
  openAndWait,
  sizeWindow,
  treePss,
  typeMeasured,
} from "./editor-peers.mjs";

const keys = Number(process.argv[2] ?? process.env.BENCH_KEYS ?? 200);
const idleSeconds = Number(process.argv[3] ?? process.env.BENCH_IDLE ?? 15);
const SETTLE_MS = 3000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const { thousand, big } = fixtures();
const MOMENTS = [
  "start",
  "1,000-line file",
  `${keys} keys, 5 MB file`,
  `${idleSeconds} s idle`,
];

async function measure(app) {
  await longScripts(app);
  await sizeWindow(app);
  await app.waitForAppReady(60000);
  const figures = [];
  const take = () => {
    const { kib, processes } = treePss(app.appPid);
    figures.push({ kib, processes });
    process.stderr.write(".");
  };
  await sleep(SETTLE_MS);
  take();
  await openAndWait(app, thousand);
  await sleep(SETTLE_MS);
  take();
  await closeAllTabs(app);
  await openAndWait(app, big);
  await typeMeasured(app, keys, { place: "end" });
  take();
  await sleep(idleSeconds * 1000);
  take();
  return figures;
}

const result = await measureBoth(measure);

const pad = (text, width) => String(text).padStart(width);
const mib = (kib) => (kib / 1024).toFixed(0);
const { veltrane: v, chromium: c } = result;
console.log(
  `${"whole-tree PSS, MiB".padEnd(26)}${pad("Veltrane", 10)}${pad("Chromium", 10)}${pad("ratio", 8)}` +
    `${pad("V ×1k", 8)}${pad("C ×1k", 8)}`,
);
MOMENTS.forEach((label, i) => {
  console.log(
    `${label.padEnd(26)}${pad(mib(v[i].kib), 10)}${pad(mib(c[i].kib), 10)}` +
      `${pad(`${(v[i].kib / c[i].kib).toFixed(2)}×`, 8)}` +
      `${pad(`${(v[i].kib / v[1].kib).toFixed(2)}×`, 8)}${pad(`${(c[i].kib / c[1].kib).toFixed(2)}×`, 8)}`,
  );
});
console.log(
  `\nprocesses: Veltrane ${v.map((f) => f.processes).join("/")}, Chromium ${c.map((f) => f.processes).join("/")}. ` +
    `"×1k": growth over the same peer's figure with the 1,000-line file open.`,
);
