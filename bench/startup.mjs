// Start-up benchmark: Veltrane Studio against WebKit's MiniBrowser opening a tiny page, in the
// same run. Prints medians and ratios of
//   (a) process start → first contentful paint (the workbench; the tiny page for MiniBrowser),
//   (b) process start → editor ready with "hello.py" open (Veltrane Studio only),
//   (c) peak PSS and RSS of the whole process tree (the program and WebKit's web and network
//       processes), sampled from /proc every 50 ms until 1.5 s after the last mark.
// Usage: bash bench/startup [runs]   (default 5; BENCH_RUNS works too)
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {
  binary,
  descendantPids,
  ensureDisplay,
  launchApp,
  makeTempDir,
  stopDisplay,
} from "../e2e/lib/harness.mjs";

const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const runs = Number(process.argv[2] ?? process.env.BENCH_RUNS ?? 5);
const SETTLE_MS = 1500;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const TICKS = 100; // USER_HZ on Linux

// Wall-clock time (ms) at which a process started, from /proc.
function processStartEpoch(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const startTicks = Number(fields[19]);
  const uptime = Number(fs.readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  const bootEpoch = Date.now() - uptime * 1000;
  return bootEpoch + (startTicks / TICKS) * 1000;
}

function memoryOf(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const field = (name) =>
      Number(text.match(new RegExp(`^${name}:\\s+(\\d+) kB`, "m"))?.[1] ?? 0);
    return { pss: field("Pss"), rss: field("Rss") };
  } catch {
    return { pss: 0, rss: 0 };
  }
}

// Samples the tree under `root` until stopped; keeps the peak of the sums (KiB).
function sampleTree(root) {
  const peak = { pss: 0, rss: 0, processes: 0 };
  let running = true;
  const loop = (async () => {
    while (running) {
      const pids = [root, ...descendantPids(root)];
      let pss = 0;
      let rss = 0;
      for (const pid of pids) {
        const m = memoryOf(pid);
        pss += m.pss;
        rss += m.rss;
      }
      peak.pss = Math.max(peak.pss, pss);
      peak.rss = Math.max(peak.rss, rss);
      peak.processes = Math.max(peak.processes, pids.length);
      await sleep(50);
    }
  })();
  return async () => {
    running = false;
    await loop;
    return peak;
  };
}

async function stopTree(root) {
  const pids = [root, ...descendantPids(root)];
  for (const pid of pids) {
    try {
      process.kill(pid, "SIGTERM");
    } catch {
      // already gone
    }
  }
  const deadline = Date.now() + 3000;
  while (
    Date.now() < deadline &&
    pids.some((pid) => fs.existsSync(`/proc/${pid}`))
  )
    await sleep(50);
  for (const pid of pids) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
}

// ---- Veltrane Studio (driven through WebKitWebDriver to read the page's marks) ---------------

async function runVeltrane() {
  const app = await launchApp({ waitReady: false });
  const stop = sampleTree(app.appPid);
  try {
    const start = processStartEpoch(app.appPid);
    await app.waitFor(
      'return document.documentElement.dataset.appReady === "true"',
      { interval: 10 },
    );
    const readySeen = Date.now();
    const paint = await app.execute(
      `const fcp = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint");
       return performance.timeOrigin + (fcp ? fcp.startTime : performance.now());`,
    );
    await app.click('.document-tab[data-document-id="1"]');
    await app.waitFor(
      'return document.documentElement.dataset.editorReady === "true"',
      { interval: 10 },
    );
    const editorSeen = Date.now();
    await sleep(SETTLE_MS);
    const peak = await stop();
    return {
      painted: paint - start,
      readyMark: readySeen - start,
      editor: editorSeen - start,
      pss: peak.pss,
      rss: peak.rss,
      processes: peak.processes,
    };
  } finally {
    await stop();
    await app.close();
  }
}

// ---- MiniBrowser, launched directly with a tiny page ------------------------------------------

function tinyPage(folder) {
  const file = path.join(folder, "tiny.html");
  fs.writeFileSync(
    file,
    `<!doctype html><html><head><meta charset="utf-8"><title>tiny</title>
<style>html,body{background:#0b1221;color:#e6edf7;font:14px sans-serif}</style></head>
<body><p>Tiny page</p><script>
requestAnimationFrame(() => setTimeout(() => {
  const fcp = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint");
  console.log("BENCH-PAINTED " + (performance.timeOrigin + (fcp ? fcp.startTime : performance.now())) +
              " " + (performance.timeOrigin + performance.now()));
}, 0));
</script></body></html>`,
  );
  return `file://${file}`;
}

async function runMiniBrowser() {
  const home = makeTempDir("veltrane-bench-minibrowser-");
  const url = tinyPage(home);
  const child = spawn(
    MINIBROWSER,
    ["--enable-write-console-messages-to-stdout=true", url],
    {
      stdio: ["ignore", "pipe", "pipe"],
      env: {
        ...process.env,
        GSETTINGS_BACKEND: "memory",
        NO_AT_BRIDGE: "1",
        XDG_DATA_HOME: path.join(home, "data"),
        XDG_CACHE_HOME: path.join(home, "cache"),
        XDG_CONFIG_HOME: path.join(home, "config"),
      },
    },
  );
  const stop = sampleTree(child.pid);
  try {
    let start = NaN;
    for (let i = 0; i < 100 && Number.isNaN(start); i++) {
      try {
        start = processStartEpoch(child.pid);
      } catch {
        await sleep(5);
      }
    }
    let output = "";
    const painted = await new Promise((resolve, reject) => {
      const timer = setTimeout(
        () => reject(new Error(`MiniBrowser did not paint: ${output}`)),
        30000,
      );
      const onData = (chunk) => {
        output += chunk;
        const match = output.match(/BENCH-PAINTED ([\d.]+) ([\d.]+)/);
        if (match) {
          clearTimeout(timer);
          resolve({ paint: Number(match[1]), mark: Number(match[2]) });
        }
      };
      child.stdout.on("data", onData);
      child.stderr.on("data", onData);
    });
    await sleep(SETTLE_MS);
    const peak = await stop();
    return {
      painted: painted.paint - start,
      readyMark: painted.mark - start,
      pss: peak.pss,
      rss: peak.rss,
      processes: peak.processes,
    };
  } finally {
    await stop();
    await stopTree(child.pid);
    fs.rmSync(home, { recursive: true, force: true });
  }
}

// ---- report ----------------------------------------------------------------------------------

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

if (!fs.existsSync(binary)) {
  console.error(
    `${binary} is missing: build the program first (bash scripts/build.sh).`,
  );
  process.exit(1);
}
await ensureDisplay();
console.log(
  `bench/startup: ${runs} runs each, ${os.cpus().length} CPUs, display ${process.env.DISPLAY}`,
);
const results = { veltrane: [], minibrowser: [] };
// A warm-up of each, so that neither pays for cold file caches.
await runMiniBrowser();
await runVeltrane();
for (let i = 0; i < runs; i++) {
  results.minibrowser.push(await runMiniBrowser());
  results.veltrane.push(await runVeltrane());
  process.stderr.write(".");
}
process.stderr.write("\n");

const mib = (kib) => kib / 1024;
const rows = [
  ["(a) start → first paint, ms", (r) => r.painted, 0],
  ["    start → ready mark seen, ms", (r) => r.readyMark, 0],
  ["(b) start → editor ready, ms", (r) => r.editor, 0],
  ["(c) peak PSS, MiB", (r) => mib(r.pss), 1],
  ["    peak RSS, MiB", (r) => mib(r.rss), 1],
  ["    processes in the tree", (r) => r.processes, 0],
];
const pad = (text, width) => String(text).padStart(width);
console.log(
  `${"".padEnd(34)}${pad("Veltrane", 10)}${pad("MiniBrowser", 13)}${pad("ratio", 8)}`,
);
for (const [label, pick, digits] of rows) {
  const ours = median(results.veltrane.map(pick));
  const floorValues = results.minibrowser
    .map(pick)
    .filter((v) => v !== undefined && !Number.isNaN(v));
  const floor = floorValues.length ? median(floorValues) : NaN;
  const ratio = Number.isNaN(floor) ? "" : `${(ours / floor).toFixed(2)}×`;
  console.log(
    `${label.padEnd(34)}${pad(ours.toFixed(digits), 10)}${pad(Number.isNaN(floor) ? "—" : floor.toFixed(digits), 13)}${pad(ratio, 8)}`,
  );
}
console.log(
  "Veltrane Studio runs through WebKitWebDriver (--automation) to read its marks; MiniBrowser is " +
    "launched directly with a tiny file:// page that logs its paint time.",
);
await stopDisplay();
