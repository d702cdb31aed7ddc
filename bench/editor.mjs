// Editor benchmark: Veltrane Studio against Chromium --app showing the very same built page
// (ui/dist over loopback HTTP), in the same run, driven the same way. Prints
//   (a) typing latency, key → the frame after it, p50 / p95, in a 1,000-line file and in a 5 MB
//       file (keys go through the editor's own type command in both): words typed within the
//       view in the middle of the file, and apart from them letters at the end of line 1, where
//       the line outgrows the view and each key scrolls it sideways; then the same words typed
//       as a person does, keys sent through the window's input (WebDriver key actions) and timed
//       from their keydown in the page, so each engine's own text input path is included;
//   (b) opening the 5 MB file until its first line is drawn (median), the read_text_file round
//       trip inside that opening, and the bare round trip of the same read;
// with the ratio this program / Chromium for each figure.
// With --marks the files are tracked and changed in a Git repository, and this program is measured
// with its change marks on against the same run with them off (ratio on / off); no Chromium.
// Usage: bash bench/editor [--marks] [keys] [opens]   (default 200 and 5; BENCH_KEYS / BENCH_OPENS too)
import {
  closeAllTabs,
  fixtures,
  longScripts,
  measureBoth,
  measureMarks,
  median,
  openAndWait,
  percentile,
  PLACES,
  sizeWindow,
  timeOpen,
  timeRead,
  treeCpuMs,
  typeMeasured,
  trackAndChange,
  typeThroughWindow,
} from "./editor-peers.mjs";

const marksRun = process.argv.includes("--marks");
const args = process.argv.slice(2).filter((arg) => arg !== "--marks");
const keys = Number(args[0] ?? process.env.BENCH_KEYS ?? 200);
const opens = Number(args[1] ?? process.env.BENCH_OPENS ?? 5);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const { folder, thousand, big } = fixtures();
if (marksRun) trackAndChange(folder, [thousand, big]);

// Opens a fixture and lets what opening starts end before any key: with change marks on, the
// index read and the first diff (most of a second for the 5 MB file), then a second more for both.
async function openAndSettle(app, fixture) {
  if (marksRun)
    await app.execute("delete document.documentElement.dataset.gitMarks");
  await openAndWait(app, fixture);
  if (marksRun)
    await app.waitFor(
      `return !window.__veltrane.getState().gitChangeMarks ||
         document.documentElement.dataset.gitMarks !== undefined`,
      { timeout: 60000, what: "the opening's change marks" },
    );
  await sleep(1000);
}

async function measure(app) {
  await longScripts(app);
  await sizeWindow(app);
  await app.waitForAppReady(60000);
  // The editor bundle is loaded once before anything is timed, as after any first file.
  await app.execute("window.__veltrane.actions.tabs.newDocument()");
  await app.waitForEditorReady(60000);
  const result = { open: [], readInOpen: [], read: [], openCpu: [], cpu: {} };
  for (let run = 0; run < opens; run++) {
    await closeAllTabs(app);
    const [readMs, length] = await timeRead(app, big);
    if (readMs < 0) throw new Error(`read_text_file failed: ${length}`);
    result.read.push(readMs);
    await closeAllTabs(app);
    const cpuBefore = treeCpuMs(app.appPid);
    const [shown, read] = await timeOpen(app, big);
    result.openCpu.push(treeCpuMs(app.appPid) - cpuBefore);
    result.open.push(shown);
    result.readInOpen.push(read);
    process.stderr.write(".");
  }
  for (const [label, fixture] of [
    ["thousand", thousand],
    ["big", big],
  ]) {
    for (const place of PLACES) {
      await closeAllTabs(app);
      await openAndSettle(app, fixture);
      const cpuBefore = treeCpuMs(app.appPid);
      result[`${label}-${place}`] = await typeMeasured(app, keys, { place });
      await sleep(1000); // the work a pause starts (validation, drafts) belongs to the keys
      result.cpu[`${label}-${place}`] =
        (treeCpuMs(app.appPid) - cpuBefore) / keys;
      process.stderr.write(".");
    }
    await closeAllTabs(app);
    await openAndSettle(app, fixture);
    const cpuBefore = treeCpuMs(app.appPid);
    result[`${label}-window`] = (await typeThroughWindow(app, keys)).total;
    result.cpu[`${label}-window`] = (treeCpuMs(app.appPid) - cpuBefore) / keys;
    process.stderr.write(".");
  }
  return result;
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
const ms = (value) =>
  value < 0 || Number.isNaN(value) ? "n/a" : value.toFixed(1);
const ratio = (a, b) =>
  a < 0 || b <= 0 || Number.isNaN(a / b) ? "n/a" : `${(a / b).toFixed(2)}×`;
const row = (label, a, b) =>
  console.log(
    `${label.padEnd(44)}${pad(ms(a), 12)}${pad(ms(b), 12)}${pad(ratio(a, b), 9)}`,
  );

console.log(
  `${"ms".padEnd(44)}${pad(first, 12)}${pad(second, 12)}${pad("ratio", 9)}`,
);
for (const [title, place] of [
  [`typing within the view (${keys} keys)`, "view"],
  [`typing at the end of line 1, scrolling sideways (${keys} keys)`, "end"],
  [`typing within the view, keys through the window (${keys} keys)`, "window"],
]) {
  console.log(title);
  for (const [label, fixture] of [
    ["1,000-line file", "thousand"],
    ["5 MB file", "big"],
  ]) {
    const key = `${fixture}-${place}`;
    row(`  ${label} p50`, percentile(v[key], 50), percentile(c[key], 50));
    row(`  ${label} p95`, percentile(v[key], 95), percentile(c[key], 95));
    row(`    CPU per key, whole tree`, v.cpu[key], c.cpu[key]);
  }
}
row(
  `open 5 MB until shown (median of ${opens})`,
  median(v.open),
  median(c.open),
);
row("  CPU of the opening, whole tree", median(v.openCpu), median(c.openCpu));
row(
  "  of which the read_text_file round trip",
  median(v.readInOpen),
  median(c.readInOpen),
);
row("bare read_text_file round trip", median(v.read), median(c.read));
if (!marksRun)
  console.log(
    `\nread inside the open / bare read: Veltrane ${ratio(median(v.readInOpen), median(v.read))}, ` +
      `Chromium ${ratio(median(c.readInOpen), median(c.read))}`,
  );
console.log(
  `5 MB file: ${(big.bytes / 1e6).toFixed(2)} MB, ${big.lines} lines. Within the view: words typed ` +
    `into the string of a line in the middle of the file, 30 keys a line; at the end: letters ` +
    `after the comment of line 1. Keys go through the editor's type command, except "through the ` +
    `window": WebDriver key actions, timed in the page from the keydown (the driver's own delivery ` +
    `not counted), whose CPU per key includes the driver's work; ` +
    (marksRun
      ? `ratio = change marks on / off, both Veltrane; both files are tracked in a Git ` +
        `repository and changed (marks drawn with them on: ${figures.checks.on.marks}, index ` +
        `reads ${figures.checks.on.indexReads}; with them off: ${figures.checks.off.marks} and ` +
        `${figures.checks.off.indexReads}).`
      : `ratio = Veltrane / Chromium. Chromium reads ` +
        `files through a loopback fetch standing in for the window's channel.`),
);
