import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { before, describe, test } from "node:test";
import { binary, ensureDisplay, makeTempDir } from "../lib/harness.mjs";

// Runs the program without WebDriver and collects its exit status and standard error; a
// program still running after the time limit is ended by its PID.
function run(executable, args, env, timeoutMs = 20000) {
  return new Promise((resolve) => {
    const child = spawn(executable, args, {
      env,
      stdio: ["ignore", "ignore", "pipe"],
    });
    let stderr = "";
    child.stderr.on("data", (chunk) => (stderr += chunk));
    const timer = setTimeout(() => child.kill("SIGKILL"), timeoutMs);
    child.on("exit", (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stderr });
    });
  });
}

describe("start-up failures", () => {
  before(async () => {
    await ensureDisplay();
  });

  test("without a display the program says so and fails", async () => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const result = await run(binary, [`--data-dir=${makeTempDir()}`], env);
    assert.equal(result.code, 1);
    assert.match(result.stderr, /^error while running Veltrane Studio: /m);
  });

  test("an installed copy whose data folder cannot be prepared stops with the setup error", async () => {
    // An installed copy: the marker file in "resources" beside the executable.
    const program = makeTempDir("veltrane-e2e-installed-");
    const executable = path.join(program, "veltrane-studio");
    fs.copyFileSync(binary, executable);
    fs.chmodSync(executable, 0o755);
    // The window module lies beside the executable.
    const windowModule = "veltrane-window.so";
    fs.copyFileSync(
      path.join(path.dirname(binary), windowModule),
      path.join(program, windowModule),
    );
    fs.mkdirSync(path.join(program, "resources"));
    fs.writeFileSync(
      path.join(program, "resources", "install-mode.json"),
      "{}",
    );
    const dataDir = makeTempDir();
    fs.writeFileSync(
      path.join(dataDir, "logs"),
      "a file where the folder belongs",
    );

    const env = {
      ...process.env,
      GSETTINGS_BACKEND: "memory",
      NO_AT_BRIDGE: "1",
    };
    const result = await run(executable, [`--data-dir=${dataDir}`], env);
    assert.equal(result.code, 1, result.stderr);
    assert.match(
      result.stderr,
      /^error while running Veltrane Studio: Cannot create logs: File exists \(os error 17\)$/m,
    );
    assert.ok(fs.statSync(path.join(dataDir, "settings")).isDirectory());
    fs.rmSync(program, { recursive: true, force: true });
  });
});
