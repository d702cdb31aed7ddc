import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { launchApp } from "../lib/harness.mjs";

// Runs a channel check in the page: opens a probe stream of `count` events through the page's
// stream module and reports what arrived.
const PROBE = `(async (...args) => {
  const [count, size, done] = args;
  const seen = { count: 0, inOrder: true, ends: [], dataOk: true };
  (await window.__veltrane.streams())
    .open("stream_probe_start", {
      event: (e) => {
        if (e.n !== seen.count) seen.inOrder = false;
        if (e.data.length !== Number(size)) seen.dataOk = false;
        seen.count += 1;
      },
      end: (error) => {
        seen.ends.push(error);
        setTimeout(() => done(seen), 50);
      },
    }, { count: String(count), size: String(size) })
    .catch((error) => done({ failed: String(error) }));
})(...arguments);`;

describe("the back end's event streams", () => {
  let app;
  before(async () => {
    app = await launchApp();
  });
  after(async () => {
    await app?.close();
  });

  test("100,000 small events arrive complete and in order, and the end once", async () => {
    const seen = await app.executeAsync(PROBE, 100000, 16);
    assert.deepEqual(seen, {
      count: 100000,
      inOrder: true,
      ends: [null],
      dataOk: true,
    });
  });

  test("the page ends an endless stream and hears its end once", async () => {
    const result = await app.executeAsync(`(async (done) => {
      let count = 0;
      const ends = [];
      (await window.__veltrane.streams())
        .open("stream_probe_start", {
          event: () => { count += 1; },
          end: (error) => ends.push(error),
        }, { count: "10000000", size: "8" })
        .then(async (subscription) => {
          while (count < 1000) await new Promise((r) => setTimeout(r, 10));
          await subscription.end();
          await new Promise((r) => setTimeout(r, 300));
          const stopped = count;
          await new Promise((r) => setTimeout(r, 300));
          done({ ends, stillCounting: count !== stopped, again: await subscription.end().then(() => "ok") });
        });
    })(...arguments);`);
    assert.deepEqual(result, {
      ends: [null],
      stillCounting: false,
      again: "ok",
    });
  });

  test("a reload ends the old page's streams", async () => {
    const id = await app.executeAsync(`(async (done) => {
      (await window.__veltrane.streams())
        .open("stream_probe_start", { event() {}, end() {} }, { count: "10000000", size: "8" })
        .then((s) => done(s.id));
    })(...arguments);`);
    await app.execute("window.__beforeReload = true; location.reload()");
    await app.waitFor(
      'return !window.__beforeReload && document.documentElement.dataset.appReady === "true"',
      {
        what: "the reloaded page",
      },
    );
    // The old stream is gone: ending it finds nothing open.
    assert.deepEqual(await app.invoke("stream_end", { id }), {
      ok: true,
      value: false,
    });
    const seen = await app.executeAsync(PROBE, 10, 4);
    assert.deepEqual(seen, {
      count: 10,
      inOrder: true,
      ends: [null],
      dataOk: true,
    });
  });
});
