import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import {
  Key,
  WebDriverError,
  alive,
  descendantPids,
  launchApp,
  makeTempDir,
  xWindowProperties,
} from "../lib/harness.mjs";

// ---- helpers -----------------------------------------------------------------------------------

const state = (app, expression) =>
  app.execute(`const s = window.__veltrane.getState(); return ${expression};`);

const tabIds = (app) => state(app, "s.tabs.map((d) => d.id)");

/** Answers the next native dialogs of the program (paths; null cancels). */
function scriptDialogs(app, replies) {
  fs.writeFileSync(
    path.join(app.dataDir, "automation-dialog-replies.json"),
    JSON.stringify(replies),
  );
}

/** The text of the script dialog shown now, or null when none is shown. */
async function dialogText(app) {
  try {
    return await app.send("GET", "/alert/text");
  } catch (error) {
    if (error instanceof WebDriverError && /no such alert/.test(error.message))
      return null;
    throw error;
  }
}

async function waitForDialog(app, timeout = 10000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    const text = await dialogText(app);
    if (text !== null) return text;
    await sleep(100);
  }
  throw new Error("no script dialog was shown");
}

/** Clicks into the editor, puts the caret at the end of the text and types. */
async function typeAtEnd(app, text) {
  await app.waitForEditorReady();
  await app.execute(`
    const editor = window.__veltrane.editor();
    const model = editor.getModel();
    const line = model.getLineCount();
    editor.setPosition({ lineNumber: line, column: model.getLineMaxColumn(line) });
    editor.focus();`);
  await app.typeKeys(text);
}

const editorText = (app) =>
  app.execute("return window.__veltrane.editor().getValue()");

// A window manager's close button: WM_DELETE_WINDOW sent to the program's X window.
let closeTool = null;
function closeWindowAsTheUserWould() {
  if (closeTool === null) {
    const folder = makeTempDir("veltrane-e2e-xclose-");
    const source = path.join(folder, "xclose.c");
    fs.writeFileSync(
      source,
      `#include <X11/Xlib.h>
       #include <stdlib.h>
       int main(int argc, char** argv) {
         if (argc < 2) return 2;
         Display* display = XOpenDisplay(NULL);
         if (display == NULL) return 1;
         Window window = (Window)strtoul(argv[1], NULL, 0);
         XEvent event = {0};
         event.xclient.type = ClientMessage;
         event.xclient.window = window;
         event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
         event.xclient.format = 32;
         event.xclient.data.l[0] = XInternAtom(display, "WM_DELETE_WINDOW", False);
         event.xclient.data.l[1] = CurrentTime;
         XSendEvent(display, window, False, NoEventMask, &event);
         XFlush(display);
         XCloseDisplay(display);
         return 0;
       }`,
    );
    closeTool = path.join(folder, "xclose");
    execFileSync("cc", ["-o", closeTool, source, "-lX11"]);
  }
  const window = xWindowProperties("Veltrane Studio 1.0");
  assert.ok(window, "the program's X window was found");
  execFileSync(closeTool, [window.id]);
}

async function waitUntilEnded(pid, timeout = 10000) {
  const deadline = Date.now() + timeout;
  while (alive(pid) && Date.now() < deadline) await sleep(50);
  return !alive(pid);
}

function fixtureFolder() {
  const folder = makeTempDir("veltrane-e2e-tabs-");
  fs.writeFileSync(path.join(folder, "notes.md"), "# Notes\n\nfirst line\n");
  fs.writeFileSync(path.join(folder, "main.py"), 'print("hello")\n');
  return folder;
}

// ---- documents ---------------------------------------------------------------------------------

describe("tabs and file operations", () => {
  let app;
  let folder;
  before(async () => {
    folder = fixtureFolder();
    app = await launchApp();
  });
  after(async () => {
    await app?.close();
  });

  test("Ctrl+O opens a file; typing and Ctrl+S write its bytes to disk", async () => {
    const file = path.join(folder, "notes.md");
    scriptDialogs(app, [file]);
    await app.click(".tab-strip");
    await app.press([Key.Control, "o"]);
    await app.waitFor(
      `return window.__veltrane.getState().tabs.some((d) => d.path === ${JSON.stringify(file)})`,
      {
        what: "the opened file's tab",
      },
    );
    await typeAtEnd(app, "added");
    await app.waitFor(
      'return document.querySelector(".document-tab.active .modified-dot") !== null',
      {
        what: "the modified dot",
      },
    );
    await app.press([Key.Control, "s"]);
    await app.waitFor(
      'return document.querySelector(".document-tab.active .modified-dot") === null',
      {
        what: "the tab shown clean",
      },
    );
    assert.equal(fs.readFileSync(file, "utf8"), "# Notes\n\nfirst line\nadded");
    await app.screenshot("tabs-open-file-1320");
    await app.setWindowRect({ width: 860, height: 820 });
    await app.screenshot("tabs-open-file-860");
    await app.setWindowRect({ width: 1320, height: 820 });
  });

  test("Ctrl+Shift+S saves under a new name; the tab takes it", async () => {
    const target = path.join(folder, "copy.md");
    scriptDialogs(app, [target]);
    await app.press([Key.Control, Key.Shift, "s"]);
    await app.waitFor(
      `return window.__veltrane.getState().tabs.some((d) => d.path === ${JSON.stringify(target)})`,
      {
        what: "the tab under its new path",
      },
    );
    assert.equal(
      fs.readFileSync(target, "utf8"),
      "# Notes\n\nfirst line\nadded",
    );
    assert.equal(
      await app.execute(
        'return document.querySelector(".document-tab.active .tab-name").textContent',
      ),
      "copy.md",
    );
  });

  test("closing a modified tab asks with three lines; Cancel keeps it, OK closes it", async () => {
    await app.press([Key.Control, "n"]);
    const id = await state(app, "s.activeTabId");
    await typeAtEnd(app, "draft text");
    await app.waitFor(
      `return document.querySelector('.document-tab[data-document-id="${id}"] .modified-dot') !== null`,
      {
        what: "the modified dot",
      },
    );
    const close = `.document-tab[data-document-id="${id}"] .tab-close`;
    const locale = await state(app, "s.locale");
    const question = {
      ru: `Несохранённые изменения\nuntitled-${id}.txt\nЗакрыть без сохранения изменений?`,
      uk: `Незбережені зміни\nuntitled-${id}.txt\nЗакрити без збереження змін?`,
      en: `Unsaved changes\nuntitled-${id}.txt\nClose without saving changes?`,
    }[locale];

    await app.click(close);
    assert.equal(await waitForDialog(app), question);
    await app.send("POST", "/alert/dismiss", {});
    assert.ok((await tabIds(app)).includes(id), "the tab stays after Cancel");
    assert.equal(await editorText(app), "draft text");

    await app.click(close);
    assert.equal(await waitForDialog(app), question);
    await app.send("POST", "/alert/accept", {});
    await app.waitFor(
      `return !window.__veltrane.getState().tabs.some((d) => d.id === ${id})`,
      {
        what: "the tab closed",
      },
    );
  });

  test("the tab strip works from the keyboard; Ctrl+W closes the active tab", async () => {
    const ids = await tabIds(app);
    assert.ok(ids.length >= 2, `tabs: ${ids}`);
    const first = `.document-tab[data-document-id="${ids[0]}"]`;
    const position = (text) =>
      app.waitFor(
        `return document.querySelector(".status-position")?.textContent === "${text}"`,
        {
          what: `${text} in the status bar`,
        },
      );
    await app.execute(
      "window.__veltrane.editor().setPosition({ lineNumber: 1, column: 2 })",
    );
    await position("Ln 1, Col 2");
    await app.execute(
      `document.querySelector(${JSON.stringify(first)}).focus()`,
    );
    await app.press([Key.Enter]);
    assert.equal(await state(app, "s.activeTabId"), ids[0]);
    // The status bar shows the cursor of the document now shown.
    await position("Ln 1, Col 1");
    const labels = await app.execute(
      `return [...document.querySelectorAll(".tab-strip button")]
         .filter((b) => b.textContent.trim() === "")
         .map((b) => b.getAttribute("aria-label"))`,
    );
    assert.ok(
      labels.length >= 2 && labels.every((label) => label),
      JSON.stringify(labels),
    );

    await app.press([Key.Control, "w"]);
    await app.waitFor(
      `return !window.__veltrane.getState().tabs.some((d) => d.id === ${ids[0]})`,
      {
        what: "the active tab closed by Ctrl+W",
      },
    );
  });
});

// ---- drafts ------------------------------------------------------------------------------------

describe("drafts", () => {
  for (const ending of ["a restart", "kill -9 of the whole program"]) {
    test(`text typed and left quiet for a second comes back after ${ending}`, async () => {
      const dataDir = makeTempDir();
      let app = await launchApp({ dataDir });
      try {
        await app.click('.document-tab[data-document-id="1"]');
        await typeAtEnd(app, "kept");
        // The drafts are written 900 ms after the last key; WebKit then commits its local storage
        // to disk a moment later, which a kill -9 right at one second can still beat.
        await sleep(2500);
        if (ending === "a restart") {
          await app.close();
        } else {
          const pids = [app.appPid, ...descendantPids(app.appPid)];
          for (const pid of pids) process.kill(pid, "SIGKILL");
          assert.ok(await waitUntilEnded(app.appPid), "the program ended");
          await app.close();
        }
      } catch (error) {
        await app.close();
        throw error;
      }
      app = await launchApp({ dataDir });
      try {
        const tabs = await state(
          app,
          "s.tabs.map((d) => ({ name: d.name, value: d.value }))",
        );
        assert.equal(tabs.length, 1);
        assert.equal(tabs[0].name, "hello.py");
        assert.ok(
          tabs[0].value.endsWith("kept"),
          JSON.stringify(tabs[0].value),
        );
      } finally {
        await app.close();
      }
    });
  }
});

// ---- the close guard ---------------------------------------------------------------------------

describe("closing the window", () => {
  // Under automation WebKit accepts the leave-page confirmation by itself (WebDriver's rule for
  // beforeunload), so here the page's request to ask is read from the event, and the window's
  // close goes the whole way: delete event, the page asked, the window closed, the program ended.
  test("the page asks to stay only while a document is modified", async () => {
    const app = await launchApp();
    try {
      const asks = () =>
        app.execute(`
          const event = new Event("beforeunload", { cancelable: true });
          window.dispatchEvent(event);
          return event.defaultPrevented;`);
      assert.equal(await asks(), false);
      await app.click('.document-tab[data-document-id="1"]');
      await typeAtEnd(app, "unsaved");
      await app.waitFor(
        "return window.__veltrane.getState().tabs[0].modified === true",
        {
          what: "the document shown as modified",
        },
      );
      assert.equal(await asks(), true);
      closeWindowAsTheUserWould();
      assert.ok(
        await waitUntilEnded(app.appPid),
        "the program ended with its window",
      );
    } finally {
      await app.close();
    }
  });

  test("with nothing modified it closes at once and the program ends", async () => {
    const app = await launchApp();
    try {
      assert.equal(
        await state(app, "s.tabs.some((d) => d.value !== d.savedValue)"),
        false,
      );
      closeWindowAsTheUserWould();
      assert.ok(
        await waitUntilEnded(app.appPid),
        "the program ended with its window",
      );
    } finally {
      await app.close();
    }
  });
});
