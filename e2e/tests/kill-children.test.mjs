import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import {
  descendantPids,
  Key,
  launchApp,
  makeTempDir,
} from "../lib/harness.mjs";

// One window: a folder of 1,500 files whose word lies past the capped search's first 1,000, then
// a command, a shell with a background job and a language server running when the program is
// killed with SIGKILL: none of them is left.

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const SCREEN =
  'return document.querySelector(".shell-view .xterm-rows")?.textContent ?? ""';

// 1,500 files; the word is written into files listed after the first 1,100 in the order the
// system lists the folder (the order the capped search reads it in).
function makeProject() {
  const root = fs.realpathSync(makeTempDir("veltrane-kill-"));
  const files = path.join(root, "files");
  fs.mkdirSync(files);
  for (let n = 0; n < 1500; n++) {
    fs.writeFileSync(path.join(files, `f${n}.txt`), "nothing here\n");
  }
  const dir = fs.opendirSync(files);
  const order = [];
  for (let entry; (entry = dir.readSync()) !== null;) order.push(entry.name);
  dir.closeSync();
  for (const name of order.slice(1100, 1110)) {
    fs.writeFileSync(path.join(files, name), "a late quokka\n");
  }
  fs.writeFileSync(path.join(root, "main.go"), "package main\n");
  return root;
}

/** The program's descendants with their command lines and sessions. */
function processes(appPid) {
  const list = [];
  for (const pid of descendantPids(appPid)) {
    try {
      const cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const session = Number(
        stat.slice(stat.lastIndexOf(")") + 2).split(" ")[3],
      );
      list.push({
        pid,
        command: cmdline.split("\0").filter(Boolean).join(" "),
        session,
      });
    } catch {
      // it ended meanwhile
    }
  }
  return list;
}

/** Whether a process runs; a zombie waiting to be reaped has ended. */
function runs(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    return !["Z", "X"].includes(stat[stat.lastIndexOf(")") + 2]);
  } catch {
    return false;
  }
}

async function waitForProcess(app, what, match) {
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline) {
    const found = processes(app.appPid).find(match);
    if (found) return found;
    await sleep(100);
  }
  throw new Error(`no ${what} under the program`);
}

describe("a capped search past the first files, and a kill", () => {
  let app;
  let root;
  before(async () => {
    root = makeProject();
    app = await launchApp({
      env: { HOME: makeTempDir("veltrane-kill-home-") },
    });
    await app.setWindowRect({ width: 1320, height: 820 });
    await app.execute(
      `window.__veltrane.actions.languageServers.setLanguageServers(${JSON.stringify(
        {
          gopls: ["sleep", "302"],
        },
      )})`,
    );
    fs.writeFileSync(
      path.join(app.dataDir, "automation-dialog-replies.json"),
      JSON.stringify([root]),
    );
    await app.waitFor('return document.querySelector(".open-folder-button")', {
      what: "the explorer",
    });
    await app.click(".open-folder-button");
    await app.waitFor(
      `return window.__veltrane.getState().root === ${JSON.stringify(root)}`,
      { what: "the opened folder" },
    );
  });
  after(async () => {
    await app?.close();
  });

  test("a capped search that found nothing says it stopped early and offers Search all", async () => {
    await app.press([Key.Control, Key.Shift, "f"]);
    await app.typeKeys("quokka");
    await app.waitFor(
      'return document.querySelector(".search-input")?.value === "quokka"',
      { what: "the typed query" },
    );
    await app.press([Key.Enter]);
    // The line (in the window's language) with its Search all, and no match.
    await app.waitFor(
      'return document.querySelector(".search-stopped .search-link") !== null && !window.__veltrane.getState().searching',
      { what: "the stopped-early line with Search all" },
    );
    assert.equal(
      await app.execute(
        'return document.querySelectorAll(".search-match").length',
      ),
      0,
    );
    await app.screenshot("search-capped-nothing-1320");
    await app.setWindowRect({ width: 860, height: 640 });
    await app.screenshot("search-capped-nothing-860");
    await app.setWindowRect({ width: 1320, height: 820 });
    await app.click(".search-stopped .search-link");
    const found = await app.waitFor(
      `const all = window.__veltrane.getState().searchAll;
       return all && !all.running && all.files.length;`,
      { what: "Search all's matches" },
    );
    assert.equal(found, 10);
  });

  test("a command, a shell with a job and a language server end with the killed program", async () => {
    await app.execute("window.__veltrane.setState({ terminalOpen: true })");
    await app.waitFor('return document.querySelector(".terminal-input")', {
      what: "the terminal's command line",
    });
    await app.execute('document.querySelector(".terminal-input").focus()');
    await app.type(".terminal-input", "sleep 301");
    await app.press([Key.Enter]);
    const command = await waitForProcess(
      app,
      "command",
      (p) => p.command === "sleep 301",
    );

    await app.execute("window.__veltrane.actions.terminal.openShell()");
    await app.waitFor(
      `${SCREEN.replace("return ", "return /[$#]\\s*$/.test(")})`,
      { what: "the shell's prompt", timeout: 20000 },
    );
    await app.typeKeys("sleep 303 &\n");
    const job = await waitForProcess(
      app,
      "shell job",
      (p) => p.command === "sleep 303",
    );
    const shell = await waitForProcess(
      app,
      "shell",
      (p) => p.pid === job.session && p.session === p.pid,
    );

    await app.execute(
      `return window.__veltrane.actions.tabs.openPath(${JSON.stringify(path.join(root, "main.go"))})`,
    );
    const server = await waitForProcess(
      app,
      "language server",
      (p) => p.command === "sleep 302",
    );

    const left = [command, job, shell, server];
    process.kill(app.appPid, "SIGKILL");
    const deadline = Date.now() + 10000;
    while (left.some((p) => runs(p.pid)) && Date.now() < deadline)
      await sleep(100);
    const running = left.filter((p) => runs(p.pid));
    for (const p of running) process.kill(p.pid, "SIGKILL");
    assert.deepEqual(
      running.map((p) => p.command),
      [],
      "left running after the program was killed",
    );
  });
});
