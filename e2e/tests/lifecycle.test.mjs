import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { alive, launchApp } from "../lib/harness.mjs";

describe("the program's lifetime", () => {
  test("closing the window ends the program even while a command still runs", async () => {
    const app = await launchApp();
    try {
      assert.ok(app.appPid, "the program's process was found");
      await app.execute(
        'window.webkit.messageHandlers.invoke.postMessage({ cmd: "run_project_command", args: { command: "sleep 20" } })',
      );
      await sleep(300);
      const deadline = Date.now() + 5000;
      await app.send("DELETE", "/window");
      while (alive(app.appPid) && Date.now() < deadline) await sleep(50);
      assert.equal(
        alive(app.appPid),
        false,
        "the program still runs after its window closed",
      );
      assert.ok(
        Date.now() < deadline,
        "the program waited for the command before it ended",
      );
    } finally {
      await app.close();
    }
  });
});
