import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launchApp } from "../lib/harness.mjs";

describe("the invoke channel", () => {
  let app;
  before(async () => {
    app = await launchApp();
  });
  after(async () => {
    await app?.close();
  });

  test("a command's reply comes back to the page", async () => {
    assert.deepEqual(await app.invoke("app_version"), {
      ok: true,
      value: "1.0.0",
    });
    const file = path.join(app.dataDir, "round-trip.txt");
    fs.writeFileSync(file, "Привет, мир\n");
    const read = await app.invoke("read_text_file", { path: file });
    assert.equal(read.ok, true, read.error);
    assert.deepEqual(Object.keys(read.value), ["path", "content", "version"]);
    assert.deepEqual(
      { path: read.value.path, content: read.value.content },
      { path: file, content: "Привет, мир\n" },
    );
  });

  test("a rejection reaches the page as the back end's exact text", async () => {
    const cases = [
      [
        "read_text_file",
        {},
        "command read_text_file missing required key path",
      ],
      [
        "read_text_file",
        { path: 5 },
        "invalid args `path` for command `read_text_file`: invalid type: integer `5`, expected a string",
      ],
      ["no_such_command", {}, "Command no_such_command not found"],
      [
        "shell:open_url",
        { url: "file:///etc/passwd" },
        "Not allowed to open URL: file:///etc/passwd (only http, https, mailto and tel links are opened)",
      ],
    ];
    for (const [cmd, args, text] of cases) {
      assert.deepEqual(
        await app.invoke(cmd, args),
        { ok: false, error: text },
        cmd,
      );
    }
  });

  test("native dialogs can be answered by the harness with --automation", async () => {
    const replies = path.join(app.dataDir, "automation-dialog-replies.json");
    fs.writeFileSync(
      replies,
      JSON.stringify([
        "/tmp/one",
        ["/tmp/a", "/tmp/b"],
        null,
        "/tmp/saved.txt",
      ]),
    );
    assert.deepEqual(await app.invoke("shell:open_dialog", { title: "Open" }), {
      ok: true,
      value: "/tmp/one",
    });
    assert.deepEqual(
      await app.invoke("shell:open_dialog", { multiple: true }),
      {
        ok: true,
        value: ["/tmp/a", "/tmp/b"],
      },
    );
    assert.deepEqual(
      await app.invoke("shell:open_dialog", { directory: true }),
      { ok: true, value: null },
    );
    assert.deepEqual(
      await app.invoke("shell:save_dialog", { defaultPath: "x.txt" }),
      {
        ok: true,
        value: "/tmp/saved.txt",
      },
    );
    assert.equal(fs.existsSync(replies), false);
    assert.deepEqual(
      await app.invoke("shell:open_dialog", { multiple: "yes" }),
      {
        ok: false,
        error:
          'invalid args `multiple` for command `shell:open_dialog`: invalid type: string "yes", expected a boolean',
      },
    );
  });
});
