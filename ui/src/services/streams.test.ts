import { describe, expect, it } from "vitest";
import type { Backend } from "./backend";
import type { ProbeEvent } from "./records";
import { createStreams, type WireDelivery } from "./streams";

// A back end whose stream starts answer when the test says so, and which records stream_end.
function manualBackend() {
  const ended: string[] = [];
  const starts: ((id: string) => void)[] = [];
  const backend: Backend = {
    invoke(cmd, ...[args]) {
      if (cmd === "stream_end") {
        ended.push((args as unknown as { id: string }).id);
        return Promise.resolve(true as never);
      }
      return new Promise((resolve) => starts.push((id) => resolve(id as never)));
    },
  };
  const answer = async (id: string) => {
    starts.shift()?.(id);
    await Promise.resolve();
    await Promise.resolve();
  };
  return { backend, ended, answer };
}

const event = (n: number): ProbeEvent => ({ n, t: 0, data: "" });
const batch = (id: string, ns: number[], end?: string | null): WireDelivery => ({
  id,
  events: ns.map(event),
  ...(end !== undefined ? { end: { error: end } } : {}),
});

function recorder() {
  const seen: number[] = [];
  const ends: (string | null)[] = [];
  return {
    seen,
    ends,
    handlers: {
      event: (e: ProbeEvent) => {
        seen.push(e.n);
      },
      end: (e: string | null) => {
        ends.push(e);
      },
    },
  };
}

const probe = { count: "3", size: "1" };

describe("streams", () => {
  it("routes each stream's events in order and ends it once", async () => {
    const { backend, answer } = manualBackend();
    const streams = createStreams(backend);
    const a = recorder();
    const b = recorder();
    const opening = [
      streams.open("stream_probe_start", a.handlers, probe),
      streams.open("stream_probe_start", b.handlers, probe),
    ];
    await answer("s1");
    await answer("s2");
    await Promise.all(opening);
    streams.receive([batch("s1", [0, 1]), batch("s2", [0])]);
    streams.receive([batch("s2", [1], null), batch("s1", [2], "Cannot read")]);
    expect(a).toMatchObject({ seen: [0, 1, 2], ends: ["Cannot read"] });
    expect(b).toMatchObject({ seen: [0, 1], ends: [null] });
    streams.receive([batch("s1", [3], null)]); // nothing after the end
    expect(a.seen).toEqual([0, 1, 2]);
  });

  it("keeps events that arrive before the reply naming their stream", async () => {
    const { backend, answer, ended } = manualBackend();
    const streams = createStreams(backend);
    const a = recorder();
    const opening = streams.open("stream_probe_start", a.handlers, probe);
    streams.receive([batch("s7", [0, 1])]);
    streams.receive([batch("s7", [2], null)]);
    await answer("s7");
    const subscription = await opening;
    expect(subscription.id).toBe("s7");
    expect(a).toMatchObject({ seen: [0, 1, 2], ends: [null] });
    expect(ended).toEqual([]);
  });

  it("ends streams nobody opened, once each", async () => {
    const { backend, answer, ended } = manualBackend();
    const streams = createStreams(backend);
    streams.receive([batch("s3", [0]), batch("s3", [1])]); // no start under way
    streams.receive([batch("s4", [0], null)]); // ended already: nothing to ask
    const opening = streams.open("stream_probe_start", recorder().handlers, probe);
    streams.receive([batch("s5", [0])]); // waits for the start under way
    await answer("s6");
    await opening;
    expect(ended).toEqual(["s3", "s5"]);
  });

  it("ends a stream whose handler fails, with the failure", async () => {
    const { backend, answer, ended } = manualBackend();
    const streams = createStreams(backend);
    const ends: (string | null)[] = [];
    const opening = streams.open(
      "stream_probe_start",
      {
        event: (e) => {
          if (e.n === 1) throw new Error("Terminal gone");
        },
        end: (error) => ends.push(error),
      },
      probe,
    );
    await answer("s1");
    await opening;
    streams.receive([batch("s1", [0, 1, 2])]);
    streams.receive([batch("s1", [3], null)]);
    expect(ends).toEqual(["Terminal gone"]);
    expect(ended).toEqual(["s1"]);
  });

  it("holds the next batch back while a handler draws what it got", async () => {
    const { backend, answer } = manualBackend();
    const streams = createStreams(backend);
    let drawn: () => void = () => undefined;
    const opening = streams.open(
      "stream_probe_start",
      {
        event: (e) => (e.n === 1 ? new Promise<void>((resolve) => (drawn = resolve)) : undefined),
        end: () => undefined,
      },
      probe,
    );
    await answer("s1");
    await opening;
    expect(streams.receive([batch("s1", [0])])).toBeUndefined();
    let settled = false;
    void streams.receive([batch("s1", [1, 2])])?.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    drawn();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(settled).toBe(true);
  });
});

describe("a stream whose start replies with a record", () => {
  it("takes the events that came before the record, and gives the record", async () => {
    const reply = { stream: "7", server: "pylsp", root: "/p" };
    let resolveStart: (value: unknown) => void = () => {};
    const backend: Backend = {
      invoke: (cmd, ..._args) =>
        cmd === "stream_end"
          ? Promise.resolve(true as never)
          : new Promise((resolve) => (resolveStart = resolve as (value: unknown) => void)),
    };
    const streams = createStreams(backend);
    const seen: unknown[] = [];
    const ends: (string | null)[] = [];
    const opening = streams.openRecord(
      "lsp_start",
      { event: (e) => void seen.push(e), end: (e) => void ends.push(e) },
      { server: "pylsp", folder: "/p" },
    );
    await Promise.resolve();
    streams.receive([{ id: "7", events: [{ started: { generation: 1 } }] }]);
    resolveStart(reply);
    const subscription = await opening;
    expect(subscription.id).toBe("7");
    expect(subscription.reply).toEqual(reply);
    streams.receive([{ id: "7", events: [{ failed: "gone" }], end: { error: null } }]);
    expect(seen).toEqual([{ started: { generation: 1 } }, { failed: "gone" }]);
    expect(ends).toEqual([null]);
  });
});
