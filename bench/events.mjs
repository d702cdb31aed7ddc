// Event streams against request/reply, in the same window and run, for two payload sizes:
//   rate     — N events as one probe stream (as fast as the page takes them), against N
//              `stream_probe_reply` requests one after another and with 64 in flight;
//   latency  — from the back end's time stamp (taken as it pushes or answers) to the page's
//              handler: a stream of events 1 ms apart (so no queue builds up) against requests
//              one after another.
// Both clocks are the machine's wall clock; the page's fine clock is set against Date.now()
// first. Prints events/s, latency p50/p95 and stream/reply ratios.
// Usage: bash bench/events [events]
import { ensureDisplay, launchApp, stopDisplay } from "../e2e/lib/harness.mjs";

const count = Number(process.argv[2] ?? 100000);
const replies = Math.min(count, 20000);
const paced = 2000;
const SIZES = [16, 1024];

const IN_PAGE = `(async (...args) => {
  const [mode, count, size, done] = args;
  // The page's fine clock on the wall clock: performance.now() where Date.now() ticks.
  if (window.__benchOffset === undefined) {
    const offsets = [];
    let last = Date.now();
    const until = performance.now() + 200;
    while (performance.now() < until) {
      const fine = performance.timeOrigin + performance.now();
      const coarse = Date.now();
      if (coarse !== last) offsets.push(fine - coarse);
      last = coarse;
    }
    offsets.sort((a, b) => a - b);
    window.__benchOffset = offsets[Math.floor(offsets.length / 2)] ?? 0;
  }
  const now = () => performance.timeOrigin + performance.now() - window.__benchOffset;
  const latencies = new Float64Array(count);
  const start = now();
  const finish = (received) =>
    done({ seconds: (now() - start) / 1000, received, latencies: Array.from(latencies.slice(0, received)) });
  if (mode.startsWith("stream")) {
    let received = 0;
    (await window.__veltrane.streams()).open("stream_probe_start", {
      event: (e) => { latencies[received++] = now() - e.t; },
      end: () => finish(received),
    }, { count: String(count), size: String(size), pause: mode === "stream-paced" ? "1000" : "0" });
  } else {
    const inFlight = mode === "replies" ? 1 : 64;
    const handler = window.webkit.messageHandlers.invoke;
    let sent = 0;
    let received = 0;
    const next = () => {
      if (sent >= count) return;
      sent += 1;
      handler.postMessage({ cmd: "stream_probe_reply", args: { size: String(size) } }).then((e) => {
        latencies[received++] = now() - e.t;
        if (received === count) finish(received);
        else next();
      });
    };
    for (let i = 0; i < inFlight; i++) next();
  }
})(...arguments);`;

const percentile = (sorted, p) =>
  sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];

async function measure(app, mode, n, size) {
  const run = await app.executeAsync(IN_PAGE, mode, n, size);
  if (run.received !== n)
    throw new Error(`${mode}: ${run.received} of ${n} arrived`);
  const sorted = run.latencies.sort((a, b) => a - b);
  return {
    rate: n / run.seconds,
    p50: percentile(sorted, 0.5),
    p95: percentile(sorted, 0.95),
  };
}

await ensureDisplay();
const app = await launchApp();
try {
  await app.executeAsync(IN_PAGE, "stream", 1000, 16); // warm-up
  console.log(
    `rate: ${count} stream events, ${replies} replies; latency: ${paced} events 1 ms apart`,
  );
  for (const size of SIZES) {
    const stream = await measure(app, "stream", count, size);
    const one = await measure(app, "replies", replies, size);
    const many = await measure(app, "replies-64", replies, size);
    const streamPaced = await measure(app, "stream-paced", paced, size);
    const onePaced = await measure(app, "replies", paced, size);
    const ms = (value) => value.toFixed(2).padStart(7);
    console.log(`payload ${size} bytes`);
    console.log(
      `  rate (events/s)  stream ${stream.rate.toFixed(0).padStart(8)}  replies ${one.rate.toFixed(0).padStart(7)}  replies, 64 in flight ${many.rate.toFixed(0).padStart(7)}  ratio ${(stream.rate / one.rate).toFixed(1)}x / ${(stream.rate / many.rate).toFixed(1)}x`,
    );
    console.log(
      `  latency (ms)     stream p50 ${ms(streamPaced.p50)} p95 ${ms(streamPaced.p95)}   replies p50 ${ms(onePaced.p50)} p95 ${ms(onePaced.p95)}   ratio p50 ${(streamPaced.p50 / onePaced.p50).toFixed(2)}x p95 ${(streamPaced.p95 / onePaced.p95).toFixed(2)}x`,
    );
    console.log(
      `  flood latency (ms, queueing included) stream p50 ${ms(stream.p50)} p95 ${ms(stream.p95)}`,
    );
  }
} finally {
  await app.close();
  await stopDisplay();
}
