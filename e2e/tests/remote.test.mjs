// A folder on another machine over a real sshd on the loopback: opened through the palette and
// from the command line, worked on there (tree, edit and save, search, Git, a terminal), a dropped
// connection made again with an unsaved edit kept, and connections that fail saying why.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { Key, launchApp, makeTempDir } from "../lib/harness.mjs";
import { startSshd } from "../lib/sshd.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Answers the open prompt box with a text; gives its question. */
async function answerPrompt(app, text) {
  const deadline = Date.now() + 15000;
  for (;;) {
    try {
      const question = await app.send("GET", "/alert/text");
      await app.send("POST", "/alert/text", { text });
      await app.send("POST", "/alert/accept", {});
      return question;
    } catch (error) {
      if (Date.now() > deadline) throw error;
      await sleep(50);
    }
  }
}

/** Runs "Open remote folder…" from the palette and answers its question. */
async function openRemoteFromPalette(app, uri) {
  await app.press([Key.Control, Key.Shift, "p"]);
  await app.waitFor(
    `return document.activeElement?.classList.contains("palette-input")`,
    {
      what: "the palette",
    },
  );
  await app.typeKeys("удалённую");
  await app.waitFor(
    `return document.querySelectorAll(".palette-row").length === 1`,
    {
      what: "the one command left",
    },
  );
  // The command asks at once; the key must not wait for the answer.
  await app.execute(
    `setTimeout(() => document.querySelector(".palette-input").dispatchEvent(
       new KeyboardEvent("keydown", { key: "Enter", bubbles: true })), 0);`,
  );
  return answerPrompt(app, uri);
}

/** Clicks a tree row; the tree may be drawn anew between finding the row and the click. */
async function clickRow(app, selector) {
  for (let attempt = 0; ; attempt++) {
    try {
      await app.click(selector);
      return;
    } catch (error) {
      if (attempt > 20 || !/stale element/.test(error.message)) throw error;
      await sleep(100);
    }
  }
}

describe("a folder on another machine over SSH", () => {
  let sshd;
  let app;
  let project;
  let dataDir;
  const read = (name) => fs.readFileSync(path.join(project, name), "utf8");
  const shown = (selector) =>
    `return document.querySelector(${JSON.stringify(selector)})?.textContent ?? ""`;

  before(async () => {
    sshd = await startSshd();
    project = makeTempDir("veltrane-e2e-remote-");
    fs.writeFileSync(path.join(project, "main.py"), "print('far away')\n");
    fs.writeFileSync(path.join(project, "notes.txt"), "needle in the hay\n");
    const git = (...args) =>
      execFileSync("git", args, { cwd: project, stdio: "ignore" });
    git("init", "-q", "-b", "main");
    git("-c", "user.name=T", "-c", "user.email=t@example.org", "add", ".");
    git(
      "-c",
      "user.name=T",
      "-c",
      "user.email=t@example.org",
      "commit",
      "-qm",
      "first",
    );
    dataDir = makeTempDir("veltrane-e2e-remote-data-");
    app = await launchApp({ dataDir });
  });
  after(async () => {
    await app?.close();
    sshd?.stop();
  });

  test("opened from the palette: the tree, an edit saved there, search, Git and a terminal there", async () => {
    // The SSH configuration file is a setting of the workspace page.
    await app.execute(
      `window.__veltrane.setState({ settingsOpen: true, settingsTab: "workspace" })`,
    );
    await app.waitFor(`return document.querySelector(".ssh-config-input")`, {
      what: "the SSH configuration field",
    });
    await app.type(".ssh-config-input", sshd.config);
    await app.screenshot("remote-settings-workspace");
    await app.press([Key.Escape]);
    await app.waitFor(
      `return document.querySelector(".settings-page") === null`,
      {
        what: "the settings closed",
      },
    );

    const uri = `ssh://veltrane-test${project}`;
    const question = await openRemoteFromPalette(app, uri);
    // The hosts of the configuration are offered.
    assert.match(question, /veltrane-test/);
    await app.waitFor(
      `return document.querySelector('.tree-row[data-path$="/main.py"]')`,
      {
        what: "the remote folder's tree",
        timeout: 60000,
      },
    );
    assert.ok(
      fs.existsSync(sshd.copiedProgram),
      "the program was copied to the remote",
    );
    assert.equal(
      await app.execute(shown(".status-remote-label")),
      "veltrane-test",
    );
    assert.deepEqual(
      (
        await app.execute("return window.__veltrane.getState().recentFolders")
      ).slice(0, 1),
      [uri],
    );
    await app.screenshot("remote-open");

    // An edit saved on the remote side.
    await clickRow(app, '.tree-row[data-path$="/main.py"]');
    await app.waitForEditorReady();
    await app.click(".monaco-editor .view-lines");
    await app.press([Key.Control, Key.Home]);
    await app.typeKeys("x = 1");
    await app.press([Key.Enter]);
    await app.press([Key.Control, "s"]);
    await app.waitFor(
      `return window.__veltrane.getState().tabs.every((doc) => doc.value === doc.savedValue)`,
      { what: "the save" },
    );
    assert.equal(read("main.py"), "x = 1\nprint('far away')\n");
    // Python's language server runs there, started by the remote side.
    await app.waitFor(
      `return Object.values(window.__veltrane.getState().lspStatus).some((s) => s.phase === "running")`,
      { what: "a language server running for main.py", timeout: 30000 },
    );

    // Search runs there.
    await app.execute(
      `window.__veltrane.setState({ sidebar: true, sidebarView: "search" })`,
    );
    await app.type(".search-input", "needle");
    await app.press([Key.Enter]);
    await app.waitFor(
      `return [...document.querySelectorAll(".search-view *")].some((e) => e.textContent.includes("notes.txt"))`,
      { what: "the search hit in notes.txt" },
    );

    // Git runs there: the saved file is a change.
    await app.execute(`window.__veltrane.actions.frame.showView("git")`);
    await app.waitFor(
      `return document.querySelector('.git-file[data-path="main.py"]') !== null`,
      { what: "main.py among Git's changes", timeout: 20000 },
    );

    // A shell there: only the remote session has the data folder the client sent.
    await app.execute("window.__veltrane.actions.terminal.openShell()");
    await app.waitFor(
      `return document.querySelector(".shell-view .xterm-helper-textarea")`,
      {
        what: "the terminal",
      },
    );
    await app.execute(
      `document.querySelector(".shell-view .xterm-helper-textarea").focus()`,
    );
    await app.typeKeys("echo where=$XDG_DATA_HOME\n");
    await app.waitFor(
      `return document.querySelector(".shell-view .xterm-rows")?.textContent.includes(${JSON.stringify(`where=${sshd.remoteData}`)})`,
      { what: "the remote shell's answer", timeout: 20000 },
    );
    await app.execute("window.__veltrane.setState({ terminalOpen: false })");
  });

  test("a dropped connection shows a bar, is made again, and an unsaved edit is kept and saved", async () => {
    await app.execute(`window.__veltrane.setState({ sidebarView: "files" })`);
    await clickRow(app, '.tree-row[data-path$="/main.py"]');
    await app.waitForEditorReady();
    await app.click(".monaco-editor .view-lines");
    await app.press([Key.Control, Key.End]);
    await app.press([Key.Enter]);
    await app.typeKeys("y = 2");
    assert.ok(sshd.endConnections() > 0, "sshd had a connection to end");
    await app.waitFor(`return document.querySelector(".remote-bar") !== null`, {
      what: "the reconnecting bar",
      interval: 20,
    });
    await app.screenshot("remote-reconnecting");
    // Saved while the connection is down: the save waits for it.
    await app.press([Key.Control, "s"]);
    await app.waitFor(`return document.querySelector(".remote-bar") === null`, {
      what: "the connection made again",
      timeout: 60000,
    });
    await app.waitFor(
      `return window.__veltrane.getState().tabs.every((doc) => doc.value === doc.savedValue)`,
      { what: "the save after the reconnection", timeout: 30000 },
    );
    assert.equal(read("main.py"), "x = 1\nprint('far away')\n\ny = 2");
    // The language servers start again with the connection.
    await app.waitFor(
      `return Object.values(window.__veltrane.getState().lspStatus).some((s) => s.phase === "running")`,
      { what: "the language server running again", timeout: 30000 },
    );
  });

  test("the command line opens an ssh:// folder with the copy already there; failures say why", async () => {
    const copied = fs.statSync(sshd.copiedProgram);
    await app.close();
    const uri = `ssh://veltrane-test${project}`;
    app = await launchApp({ dataDir, args: [uri] });
    await app.waitFor(
      `return document.querySelector('.tree-row[data-path$="/notes.txt"]')`,
      {
        what: "the remote folder's tree",
        timeout: 60000,
      },
    );
    const again = fs.statSync(sshd.copiedProgram);
    assert.equal(
      again.mtimeMs,
      copied.mtimeMs,
      "the copy on the remote is used again",
    );

    const cases = [
      [
        "ssh://veltrane-test:1/tmp",
        /Cannot connect to veltrane-test:1: .*Connection refused/,
      ],
      ["ssh://-oProxyCommand=x/tmp", /is not a host name/],
    ];
    for (const [address, expected] of cases) {
      await openRemoteFromPalette(app, address);
      await app.waitFor(
        `return /${expected.source}/.test(document.querySelector(".notice-text")?.textContent ?? "")`,
        { what: `the error for ${address}`, timeout: 30000 },
      );
    }
    // The folder that was open stays open.
    assert.equal(
      await app.execute("return window.__veltrane.getState().root"),
      project,
    );

    // A host key not seen before: ssh's question is asked in the page and answered there.
    await app.execute(
      `window.__veltrane.setState({ settingsOpen: true, settingsTab: "workspace" })`,
    );
    await app.waitFor(`return document.querySelector(".ssh-config-input")`, {
      what: "the SSH configuration field",
    });
    await app.click(".ssh-config-input");
    await app.press([Key.Control, "a"]);
    await app.typeKeys(sshd.askingConfig);
    await app.press([Key.Escape]);
    await openRemoteFromPalette(app, uri);
    const asked = await app.waitFor(
      `return document.querySelector(".remote-question-text")?.textContent`,
      { what: "ssh's question in the page", timeout: 30000 },
    );
    assert.match(asked, /authenticity/);
    await app.screenshot("remote-question");
    await app.click(".remote-question-input");
    await app.typeKeys("yes");
    await app.press([Key.Enter]);
    await app.waitFor(
      `return window.__veltrane.getState().remote?.connection === "connected" &&
              document.querySelector(".remote-question") === null`,
      { what: "the folder open after the answer", timeout: 30000 },
    );
  });
});
