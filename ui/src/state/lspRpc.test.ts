import { describe, expect, it } from "vitest";
import {
  createRpcClient,
  defaultServerRequest,
  METHOD_NOT_FOUND,
  REQUEST_CANCELLED,
  RpcError,
  type CancelToken,
  type RpcMessage,
} from "./lspRpc";

/** A token fired by hand, shaped like the editor's CancellationToken. */
function cancelSource() {
  const listeners = new Set<() => void>();
  let cancelled = false;
  const token: CancelToken = {
    get isCancellationRequested() {
      return cancelled;
    },
    onCancellationRequested(listener) {
      listeners.add(listener);
      return { dispose: () => listeners.delete(listener) };
    },
  };
  return {
    token,
    listeners,
    cancel() {
      cancelled = true;
      for (const listener of [...listeners]) listener();
    },
  };
}

function client(onRequest?: (method: string, params: unknown) => unknown) {
  const sent: RpcMessage[] = [];
  const notifications: [string, unknown][] = [];
  const rpc = createRpcClient({
    send: (message) => sent.push(message),
    onRequest,
    onNotification: (method, params) => notifications.push([method, params]),
  });
  return { rpc, sent, notifications };
}

describe("JSON-RPC client", () => {
  it("numbers requests and settles each with its own answer, in any order", async () => {
    const { rpc, sent } = client();
    const first = rpc.request("textDocument/hover", { a: 1 });
    const second = rpc.request("textDocument/completion", { b: 2 });
    expect(sent).toEqual([
      { jsonrpc: "2.0", id: 1, method: "textDocument/hover", params: { a: 1 } },
      { jsonrpc: "2.0", id: 2, method: "textDocument/completion", params: { b: 2 } },
    ]);
    rpc.receive({ jsonrpc: "2.0", id: 2, result: ["two"] });
    rpc.receive({ jsonrpc: "2.0", id: 1, error: { code: -32602, message: "bad params" } });
    await expect(second).resolves.toEqual(["two"]);
    await expect(first).rejects.toMatchObject({ code: -32602, message: "bad params" });
    expect(rpc.pending()).toBe(0);
    // An answer nobody waits for (late, repeated, malformed) changes nothing.
    for (const stray of [{ id: 1, result: 1 }, { id: 99, result: 1 }, "x", null, [1]]) {
      rpc.receive(stray);
    }
    expect(rpc.pending()).toBe(0);
  });

  it("cancels: $/cancelRequest once, the caller gets a cancellation, a late answer is dropped", async () => {
    const { rpc, sent } = client();
    const source = cancelSource();
    const answer = rpc.request("textDocument/completion", {}, source.token);
    source.cancel();
    source.cancel();
    await expect(answer).rejects.toMatchObject({ code: REQUEST_CANCELLED });
    expect(sent.slice(1)).toEqual([
      { jsonrpc: "2.0", method: "$/cancelRequest", params: { id: 1 } },
    ]);
    rpc.receive({ jsonrpc: "2.0", id: 1, result: [] });
    expect(rpc.pending()).toBe(0);

    // Answered before the token fires: no cancel message, the listener is gone.
    const other = cancelSource();
    const done = rpc.request("textDocument/hover", {}, other.token);
    rpc.receive({ jsonrpc: "2.0", id: 2, result: null });
    await expect(done).resolves.toBeNull();
    expect(other.listeners.size).toBe(0);

    // A token already fired sends nothing.
    const fired = cancelSource();
    fired.cancel();
    await expect(rpc.request("x", {}, fired.token)).rejects.toBeInstanceOf(RpcError);
    expect(sent).toHaveLength(3);
  });

  it("ends every waiting request on reset and keeps counting ids", async () => {
    const { rpc, sent } = client();
    const waiting = [rpc.request("a", {}), rpc.request("b", {})];
    rpc.reset("The language server stopped");
    for (const request of waiting) {
      await expect(request).rejects.toMatchObject({ message: "The language server stopped" });
    }
    void rpc.request("c", {});
    expect(sent.at(-1)).toMatchObject({ id: 3, method: "c" });
  });

  it("passes notifications on and answers each server request exactly once", async () => {
    const { rpc, sent, notifications } = client((method, params) => {
      if (method === "workspace/applyEdit") return Promise.resolve({ applied: true });
      if (method === "boom") throw new Error("broken");
      return defaultServerRequest(method, params);
    });
    rpc.receive({ jsonrpc: "2.0", method: "window/logMessage", params: { message: "hi" } });
    expect(notifications).toEqual([["window/logMessage", { message: "hi" }]]);
    const requests: [string | number, string, unknown][] = [
      [1, "workspace/configuration", { items: [{ section: "pylsp" }, { section: "x" }] }],
      ["p", "window/workDoneProgress/create", { token: "t" }],
      [3, "client/registerCapability", { registrations: [] }],
      [4, "workspace/applyEdit", { edit: {} }],
      [5, "boom", {}],
      [6, "workspace/somethingNew", {}],
    ];
    for (const [id, method, params] of requests)
      rpc.receive({ jsonrpc: "2.0", id, method, params });
    await Promise.resolve();
    expect(sent).toEqual([
      { jsonrpc: "2.0", id: 1, result: [null, null] },
      { jsonrpc: "2.0", id: "p", result: null },
      { jsonrpc: "2.0", id: 3, result: null },
      { jsonrpc: "2.0", id: 5, error: { code: -32603, message: "Error: broken" } },
      { jsonrpc: "2.0", id: 6, error: { code: METHOD_NOT_FOUND, message: expect.any(String) } },
      { jsonrpc: "2.0", id: 4, result: { applied: true } },
    ]);
  });
});
