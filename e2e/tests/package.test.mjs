// The Debian package, unpacked into a temporary root (no system install): its window starts as
// an installed copy, and paths named on its command line reach the page.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import {
  launchApp,
  makeTempDir,
  repoRoot,
  xWindowProperties,
} from "../lib/harness.mjs";

const arch = execFileSync("dpkg", ["--print-architecture"], {
  encoding: "utf8",
}).trim();
const deb = path.join(repoRoot, `build/veltrane-studio_1.0.0_${arch}.deb`);
const missingPackage = fs.existsSync(deb)
  ? false
  : `${path.relative(repoRoot, deb)} is not built (bash scripts/package.sh)`;

describe("the installed package", { skip: missingPackage }, () => {
  let root;
  let app;
  let project;
  let file;
  before(async () => {
    root = makeTempDir("veltrane-e2e-deb-");
    execFileSync("dpkg", ["-x", deb, root]);
    project = makeTempDir("veltrane-e2e-project-");
    file = path.join(project, "notes.md");
    fs.writeFileSync(file, "# notes\n");
    app = await launchApp({
      program: path.join(root, "usr/bin/veltrane-studio"),
      args: [project, file, path.join(project, "missing.txt")],
    });
  });
  after(async () => {
    await app?.close();
  });

  test("starts as an installed copy with its data folder and the shipped add-ons", async () => {
    assert.equal(
      fs.readFileSync(path.join(app.dataDir, "settings/app.json"), "utf8"),
      '{\n  "schemaVersion": 1\n}\n',
    );
    assert.deepEqual(await app.invoke("edition_info"), {
      ok: true,
      value: { edition: "installed", resources_loaded: true },
    });
    const shipped = fs.readdirSync(
      path.join(repoRoot, "resources/plugins"),
    ).length;
    const plugins = await app.invoke("list_installed_plugins");
    assert.equal(plugins.value.length, shipped);
    const templates = await app.invoke("list_installed_templates");
    assert.ok(templates.value.some((t) => t.id === "python:main.py"));
  });

  test("names its window with the class of the desktop entry", () => {
    const entry = fs.readFileSync(
      path.join(root, "usr/share/applications/dev.veltrane.studio.desktop"),
      "utf8",
    );
    const wmClass = entry.match(/^StartupWMClass=(.*)$/m)[1];
    const x = xWindowProperties("Veltrane Studio 1.0");
    assert.ok(x, "no X window titled Veltrane Studio 1.0");
    assert.match(
      x.props,
      new RegExp(`WM_CLASS\\(STRING\\) = "${wmClass}", "${wmClass}"`),
    );
  });

  test("hands the resolved command-line paths to the page", async () => {
    const real = fs.realpathSync(project);
    assert.deepEqual(await app.invoke("startup_paths"), {
      ok: true,
      value: {
        folder: real,
        remote: null,
        files: [path.join(real, "notes.md")],
        places: [],
        errors: ["Cannot open file: No such file or directory (os error 2)"],
      },
    });
  });

  test("opens the folder and the file, and shows the error for the missing path", async () => {
    const real = fs.realpathSync(project);
    await app.waitFor(
      `return window.__veltrane.getState().root === ${JSON.stringify(real)}`,
      {
        what: "the folder from the command line",
      },
    );
    const file = path.join(real, "notes.md");
    await app.waitFor(
      `const s = window.__veltrane.getState();
       return !s.homeVisible && s.tabs.find((d) => d.id === s.activeTabId)?.path === ${JSON.stringify(file)}`,
      { what: "the file from the command line in the active tab" },
    );
    assert.deepEqual(
      await app.execute("return window.__veltrane.getState().recentFolders"),
      [real],
    );
    await app.waitFor("return document.querySelector('.notice-text')");
    assert.equal(
      await app.text(".notice-text"),
      "Cannot open file: No such file or directory (os error 2)",
    );
  });

  test("shows the shipped plugins and templates in the plugins view", async () => {
    const shipped = fs.readdirSync(
      path.join(repoRoot, "resources/plugins"),
    ).length;
    await app.execute(
      'window.__veltrane.setState({ sidebar: true, sidebarView: "plugins" })',
    );
    await app.waitFor(
      `return document.querySelectorAll(".installed-plugin").length === ${shipped}`,
      { what: `${shipped} installed plugin cards` },
    );
    assert.equal(
      await app.text(".plugins-disk-title"),
      "Установленные плагины из папки plugins",
    );
    const templates = await app.execute(
      'return [...document.querySelectorAll(".plugins-template")].map((b) => b.textContent)',
    );
    assert.ok(
      templates.includes("python / main.py"),
      JSON.stringify(templates),
    );
  });
});
