import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { launchApp, makeTempDir } from "../lib/harness.mjs";

// The last keys survive a kill: typed, then the program is killed with SIGKILL 400 ms later, and
// the next start shows them. Twenty times in a row, each time in the same data folder.

const ROUNDS = 20;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const END = "\uE010"; // WebDriver's End key

// Shows the document and waits until every marker typed before is in it.
async function showsEverything(app, kept, when) {
  await app.click(".document-tab");
  await app.waitForEditorReady();
  const missing = () =>
    app.execute(
      `const text = window.__veltrane.editor()?.getModel().getValue() ?? "";
       return arguments[0].filter((marker) => !text.includes(marker));`,
      kept,
    );
  const deadline = Date.now() + 5000;
  while ((await missing()).length > 0 && Date.now() < deadline)
    await sleep(100);
  assert.deepEqual(await missing(), [], `${when}: keys lost`);
}

describe("drafts across a kill", () => {
  test(`every key typed 400 ms before a kill -9 is there after a restart (${ROUNDS} times)`, async () => {
    const dataDir = makeTempDir("veltrane-kill-");
    const kept = [];
    for (let round = 0; round < ROUNDS; round++) {
      const app = await launchApp({ dataDir });
      try {
        await showsEverything(app, kept, `round ${round}`);
        await app.click(".monaco-editor .view-lines");
        const marker = `k${round}z`;
        await app.press(["\uE009", END]); // Ctrl+End: the end of the document
        await app.typeKeys(` ${marker}`);
        await app.waitFor(
          `return window.__veltrane.editor().getModel().getValue().includes(${JSON.stringify(marker)})`,
          { what: "the keys in the editor" },
        );
        kept.push(marker);
        await sleep(400);
        process.kill(app.appPid, "SIGKILL");
      } finally {
        await app.close();
      }
    }
    const app = await launchApp({ dataDir });
    try {
      await showsEverything(app, kept, "the last start");
    } finally {
      await app.close();
    }
  });
});
