// Runs every end-to-end test file, one at a time, on a display: the current one, or an Xvfb
// started here (and ended here by its PID) when there is none.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {
  binary,
  ensureDisplay,
  repoRoot,
  stopDisplay,
} from "./lib/harness.mjs";

if (!fs.existsSync(binary)) {
  console.error(
    `${binary} is missing: build the program first (bash scripts/build.sh).`,
  );
  process.exit(1);
}

const selected = process.argv.slice(2);
const folder = path.join(repoRoot, "e2e/tests");
const files = selected.length
  ? selected
  : fs
      .readdirSync(folder)
      .filter((name) => name.endsWith(".test.mjs"))
      .sort()
      .map((name) => path.join(folder, name));

await ensureDisplay();
const child = spawn(
  process.execPath,
  ["--test", "--test-concurrency=1", "--test-reporter=spec", ...files],
  {
    stdio: ["ignore", "inherit", "inherit"],
    env: process.env,
  },
);
const code = await new Promise((resolve) =>
  child.on("exit", (status, signal) => resolve(signal ? 1 : status)),
);
await stopDisplay();
process.exit(code);
