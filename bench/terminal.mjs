// Interactive terminal against xterm, both under the same Xvfb, same run:
//   cat — a 50 MB text file of 100-character lines `cat` to the screen; the time the shell
//         measures around `cat` (the terminal takes the output as fast as it draws it);
//   echo — a key sent through XTEST until the X server reports the window drawn (DAMAGE),
//          p50 and p95 over N keys at a shell prompt.
// Usage: bash bench/terminal [keys]
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {
  ensureDisplay,
  launchApp,
  makeTempDir,
  stopDisplay,
} from "../e2e/lib/harness.mjs";

const keys = Number(process.argv[2] ?? 60);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const work = makeTempDir("veltrane-bench-terminal-");
const big = path.join(work, "big.txt");
const line = "0123456789".repeat(10) + "\n";
fs.writeFileSync(big, line.repeat(Math.ceil(50e6 / line.length)));

const catCommand = (result) =>
  `s=$(date +%s%N); cat ${big}; e=$(date +%s%N); echo $(( (e - s) / 1000000 )) > ${result}\n`;

async function waitForFile(file, timeout = 600000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    if (fs.existsSync(file) && fs.readFileSync(file, "utf8").trim() !== "") {
      return Number(fs.readFileSync(file, "utf8"));
    }
    await sleep(100);
  }
  throw new Error(`no result in ${file}`);
}

function echoLatencies(windowId) {
  const out = execFileSync(
    "/usr/bin/python3",
    ["bench/key-echo.py", windowId, String(keys)],
    {
      encoding: "utf8",
    },
  );
  return out
    .trim()
    .split("\n")
    .filter((entry) => entry !== "timeout")
    .map(Number)
    .sort((a, b) => a - b);
}

const percentile = (sorted, p) =>
  sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];

// Page-side marks of each key's way (ms after its keydown): the stream's batch with the echo
// arriving, the terminal's rows changing (its render frame), and the frame after that one.
const traceHops = `
  const hops = (window.__echoHops = []);
  let key = null;
  document.addEventListener("keydown", () => hops.push((key = { down: performance.now() })), true);
  const receive = window.__veltraneEvents;
  window.__veltraneEvents = (batch) => {
    if (key !== null && key.batch === undefined) key.batch = performance.now() - key.down;
    return receive(batch);
  };
  new MutationObserver(() => {
    if (key === null || key.rows !== undefined) return;
    const drawn = key;
    drawn.rows = performance.now() - drawn.down;
    requestAnimationFrame(() => (drawn.frame = performance.now() - drawn.down));
  }).observe(document.querySelector(".shell-view .xterm-rows"), {
    subtree: true,
    childList: true,
    characterData: true,
  });
`;
let hops = [];

await ensureDisplay();
const results = {};

// Veltrane Studio: a shell tab in a 1320x820 window.
{
  const app = await launchApp({ env: { HOME: work } });
  try {
    await app.setWindowRect({ width: 1320, height: 820 });
    await app.execute("window.__veltrane.actions.terminal.openShell()");
    await app.waitFor(
      'return /[$#]\\s*$/.test(document.querySelector(".shell-view .xterm-rows")?.textContent ?? "")',
      {
        what: "the shell's prompt",
      },
    );
    await app.execute(traceHops);
    const echo = echoLatencies(app.xWindowId());
    hops = await app.execute("return window.__echoHops");
    // The engine's own floor in the same window: a plain text field laid over the page, where a
    // key is drawn by WebKit alone.
    await app.execute(
      `const field = document.createElement("textarea");
       field.style.cssText = "position:fixed;left:20px;top:20px;width:400px;height:60px;z-index:9999";
       document.body.append(field);
       field.focus();`,
    );
    results["a bare text field"] = { echo: echoLatencies(app.xWindowId()) };
    await app.execute(
      `document.activeElement.remove();
       document.querySelector(".shell-view .xterm-helper-textarea").focus();`,
    );
    const result = path.join(work, "veltrane-cat.txt");
    await app.typeKeys("\u0015" + catCommand(result));
    const ms = await waitForFile(result);
    results["Veltrane Studio"] = { cat: ms, echo };
  } finally {
    await app.close();
  }
}

// xterm: the same shell commands in a window of about the same size.
{
  const idFile = path.join(work, "xterm-window.txt");
  const result = path.join(work, "xterm-cat.txt");
  const go = path.join(work, "xterm-go");
  const script = `echo $WINDOWID > ${idFile}; while [ ! -e ${go} ]; do sleep 0.05; done; ${catCommand(result)} exec sh`;
  const xterm = spawn(
    "xterm",
    ["-geometry", "160x45", "-e", "sh", "-c", script],
    {
      stdio: "ignore",
    },
  );
  try {
    await waitForFile(idFile);
    const windowId = fs.readFileSync(idFile, "utf8").trim();
    fs.writeFileSync(go, "");
    const ms = await waitForFile(result);
    await sleep(300);
    const echo = echoLatencies(windowId);
    results.xterm = { cat: ms, echo };
  } finally {
    xterm.kill();
  }
}
await stopDisplay();

console.log(`cat of 50 MB (ms), key echo latency over ${keys} keys (ms)`);
for (const [name, { cat, echo }] of Object.entries(results)) {
  console.log(
    `${name.padEnd(18)} cat ${String(cat ?? "-").padStart(7)}   echo p50 ${percentile(echo, 0.5).toFixed(2).padStart(6)} p95 ${percentile(echo, 0.95).toFixed(2).padStart(6)}  (${echo.length} keys drawn)`,
  );
}
const hop = (name) =>
  percentile(
    hops
      .map((entry) => entry[name])
      .filter((value) => value !== undefined)
      .sort((a, b) => a - b),
    0.5,
  )?.toFixed(1);
console.log(
  `Veltrane Studio p50 after keydown: echo's batch ${hop("batch")}, rows drawn ${hop("rows")}, next frame ${hop("frame")}`,
);
const ours = results["Veltrane Studio"];
console.log(
  `echo against a bare text field in the same window: p50 ${(percentile(ours.echo, 0.5) / percentile(results["a bare text field"].echo, 0.5)).toFixed(2)}x, p95 ${(percentile(ours.echo, 0.95) / percentile(results["a bare text field"].echo, 0.95)).toFixed(2)}x`,
);
console.log(
  `ratio to xterm: cat ${(ours.cat / results.xterm.cat).toFixed(2)}x, echo p50 ${(percentile(ours.echo, 0.5) / percentile(results.xterm.echo, 0.5)).toFixed(2)}x, p95 ${(percentile(ours.echo, 0.95) / percentile(results.xterm.echo, 0.95)).toFixed(2)}x`,
);
fs.rmSync(work, { recursive: true, force: true });
