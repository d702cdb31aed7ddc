import { describe, expect, it } from "vitest";
import type { RpcMessage } from "./lspRpc";
import { LspManager } from "./lspManager";
import {
  textsChangedOutside,
  type LspStreamEvent,
  type LspTransport,
  type SessionDocument,
} from "./lspSessions";
import { LSP_TEST_SERVERS as SERVERS } from "./testSupport";

interface FakeStream {
  id: string;
  args: { server: string; folder: string; file?: string };
  push(event: LspStreamEvent): void;
  finish(error: string | null): void;
  ended: boolean;
}

/** The back end's side of lsp_start and lsp_send, driven by the test. */
function fakeTransport(refuse: Record<string, string> = {}, roots: Record<string, string> = {}) {
  const streams: FakeStream[] = [];
  const sent: [string, RpcMessage][] = [];
  const transport: LspTransport = {
    async start(args, handlers) {
      if (refuse[args.server] !== undefined) throw new Error(refuse[args.server]);
      const stream: FakeStream = {
        id: `s${streams.length + 1}`,
        args,
        ended: false,
        push: (event) => handlers.event(event),
        finish: (error) => handlers.end(error),
      };
      streams.push(stream);
      return {
        id: stream.id,
        root: roots[args.folder] ?? args.folder,
        end: async () => {
          stream.ended = true;
          handlers.end(null);
        },
      };
    },
    async send(stream, message) {
      sent.push([stream, message]);
      return {};
    },
  };
  return { transport, streams, sent };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

function doc(path: string, languageId: string, text = "text"): SessionDocument {
  return { path, languageId, text: () => text };
}

function setup(refuse: Record<string, string> = {}) {
  const fake = fakeTransport(refuse);
  const statuses: [string, string, string | null][] = [];
  const diagnostics: [string, number][] = [];
  const manager = new LspManager(fake.transport, SERVERS, {
    status: (id, phase, message) => statuses.push([id, phase, message]),
    diagnostics: (path, markers) => diagnostics.push([path, markers.length]),
  });
  /** The methods one stream was sent, in order, with the initialize answered. */
  const methods = (stream: string) =>
    fake.sent
      .filter(([id]) => id === stream)
      .map(([, message]) => message.method ?? `#${message.id}`);
  /** Answers the last initialize request of a stream. */
  const answerInitialize = async (stream: FakeStream) => {
    const request = fake.sent
      .filter(([id, m]) => id === stream.id && m.method === "initialize")
      .at(-1);
    stream.push({
      message: {
        jsonrpc: "2.0",
        id: request![1].id,
        result: { capabilities: { hoverProvider: true } },
      },
    });
    await tick();
  };
  return { ...fake, manager, statuses, diagnostics, methods, answerInitialize };
}

describe("sessions", () => {
  it("starts one session per server and folder and opens the documents after initialize", async () => {
    const t = setup();
    const docs = [
      doc("/p/a.cpp", "cpp", "int main(){}"),
      doc("/p/b.c", "cpp"),
      doc("/p/m.py", "python"),
      doc("/p/r.md", "markdown"),
    ];
    t.manager.sync(docs, "/p");
    t.manager.sync(docs, "/p");
    await tick();
    expect(t.streams.map((s) => s.args)).toEqual([
      { server: "clangd", folder: "/p", file: "/p/a.cpp" },
      { server: "pylsp", folder: "/p", file: "/p/m.py" },
    ]);
    const [clangd] = t.streams;
    clangd.push({ started: { generation: 1 } });
    expect(t.methods("s1")).toEqual(["initialize"]);
    const initialize = t.sent[0][1];
    expect(initialize.params).toMatchObject({
      rootUri: "file:///p",
      capabilities: { general: { positionEncodings: ["utf-16"] } },
    });
    await t.answerInitialize(clangd);
    expect(t.methods("s1")).toEqual([
      "initialize",
      "initialized",
      "textDocument/didOpen",
      "textDocument/didOpen",
    ]);
    expect(t.sent.slice(2).map(([, m]) => m.params)).toEqual([
      {
        textDocument: {
          uri: "file:///p/a.cpp",
          languageId: "cpp",
          version: 1,
          text: "int main(){}",
        },
      },
      { textDocument: { uri: "file:///p/b.c", languageId: "c", version: 1, text: "text" } },
    ]);
    expect(t.statuses.filter(([id]) => id === "clangd").map(([, phase]) => phase)).toEqual([
      "starting",
      "running",
    ]);
  });

  it("initialises once the reply came when the process started before it, at the root chosen", async () => {
    const sent: RpcMessage[] = [];
    const transport: LspTransport = {
      async start(_args, handlers) {
        handlers.event({ started: { generation: 1 } });
        return { id: "s1", root: "/p/sub", end: async () => handlers.end(null) };
      },
      async send(_stream, message) {
        sent.push(message);
        return {};
      },
    };
    const manager = new LspManager(transport, SERVERS, { status: () => {}, diagnostics: () => {} });
    manager.sync([doc("/p/sub/a.py", "python")], "/p");
    await tick();
    expect(sent.map((m) => [m.method, (m.params as { rootUri?: string }).rootUri])).toEqual([
      ["initialize", "file:///p/sub"],
    ]);
  });

  it("sends changes with increasing versions, closes closed documents, opens new ones", async () => {
    const t = setup();
    const a = doc("/p/a.py", "python", "x = 1\n");
    t.manager.sync([a], "/p");
    await tick();
    t.streams[0].push({ started: { generation: 1 } });
    // Changes before the server is initialised are in the text it is opened with.
    t.manager.change("/p/a.py", "python", [
      { range: { startLineNumber: 1, startColumn: 1, endLineNumber: 1, endColumn: 1 }, text: "#" },
    ]);
    await t.answerInitialize(t.streams[0]);
    const edit = { startLineNumber: 1, startColumn: 5, endLineNumber: 1, endColumn: 6 };
    t.manager.change("/p/a.py", "python", [{ range: edit, text: "2" }]);
    t.manager.change("/p/a.py", "python", []);
    t.manager.replace("/p/a.py", "python", "y = 3\n");
    t.manager.sync([doc("/p/b.py", "python", "b")], "/p");
    const tail = t.sent.slice(3).map(([, m]) => [m.method, m.params]);
    expect(tail).toEqual([
      [
        "textDocument/didChange",
        {
          textDocument: { uri: "file:///p/a.py", version: 2 },
          contentChanges: [
            {
              range: { start: { line: 0, character: 4 }, end: { line: 0, character: 5 } },
              text: "2",
            },
          ],
        },
      ],
      [
        "textDocument/didChange",
        {
          textDocument: { uri: "file:///p/a.py", version: 3 },
          contentChanges: [{ text: "y = 3\n" }],
        },
      ],
      ["textDocument/didClose", { textDocument: { uri: "file:///p/a.py" } }],
      [
        "textDocument/didOpen",
        { textDocument: { uri: "file:///p/b.py", languageId: "python", version: 1, text: "b" } },
      ],
    ]);
  });

  it("initialises again and reopens every document after each start; requests wait for it", async () => {
    const t = setup();
    t.manager.sync([doc("/p/a.py", "python")], "/p");
    await tick();
    const stream = t.streams[0];
    stream.push({ started: { generation: 1 } });
    await t.answerInitialize(stream);
    const session = t.manager.sessionFor("/p/a.py", "python")!;
    const before = session.request("textDocument/hover", { n: 1 });
    await tick();
    stream.push({ exited: { code: 1, restartInMs: 500 } });
    await expect(before).rejects.toMatchObject({ code: -32800 });
    // Asked while restarting: sent once the new process is initialised.
    const during = session.request("textDocument/hover", { n: 2 });
    stream.push({ started: { generation: 2 } });
    await t.answerInitialize(stream);
    await tick();
    expect(t.methods("s1")).toEqual([
      "initialize",
      "initialized",
      "textDocument/didOpen",
      "textDocument/hover",
      "initialize",
      "initialized",
      "textDocument/didOpen",
      "textDocument/hover",
    ]);
    const hover = t.sent.at(-1)![1];
    stream.push({ message: { jsonrpc: "2.0", id: hover.id, result: { contents: "ok" } } });
    await expect(during).resolves.toEqual({ contents: "ok" });
    expect(t.statuses.map(([, phase]) => phase)).toEqual([
      "starting",
      "running",
      "restarting",
      "running",
    ]);
  });

  it("gives up after failed: said once, requests end, no new session for it", async () => {
    const t = setup();
    const docs = [doc("/p/a.py", "python")];
    t.manager.sync(docs, "/p");
    await tick();
    const stream = t.streams[0];
    const session = t.manager.sessionFor("/p/a.py", "python")!;
    const waiting = session.request("textDocument/hover", {});
    for (let generation = 1; generation <= 3; generation++) {
      stream.push({ started: { generation } });
      stream.push({ exited: { code: 1, restartInMs: 500 } });
    }
    stream.push({ failed: "The language server pylsp stopped 3 times and was not restarted" });
    stream.finish(null);
    await expect(waiting).rejects.toMatchObject({ code: -32800 });
    t.manager.sync(docs, "/p");
    await tick();
    expect(t.streams).toHaveLength(1);
    const said = t.statuses.filter(([, phase]) => phase === "failed");
    expect(said).toEqual([
      ["pylsp", "failed", "The language server pylsp stopped 3 times and was not restarted"],
    ]);
  });

  it("asks once for a server that is not installed and keeps its error text", async () => {
    const t = setup({ clangd: "No language server for C++ found (clangd)" });
    t.manager.sync([doc("/p/a.cpp", "cpp")], "/p");
    await tick();
    t.manager.sync([doc("/p/a.cpp", "cpp"), doc("/p/b.cpp", "cpp")], "/p");
    await tick();
    expect(t.statuses).toEqual([
      ["clangd", "starting", null],
      ["clangd", "missing", "No language server for C++ found (clangd)"],
    ]);
    expect(t.manager.sessionFor("/p/a.cpp", "cpp")).toBeNull();
  });

  it("hands diagnostics on by path and answers the server's requests", async () => {
    const t = setup();
    t.manager.sync([doc("/p/a.py", "python")], "/p");
    await tick();
    const stream = t.streams[0];
    stream.push({ started: { generation: 1 } });
    await t.answerInitialize(stream);
    stream.push({
      message: {
        jsonrpc: "2.0",
        method: "textDocument/publishDiagnostics",
        params: {
          uri: "file:///p/a.py",
          diagnostics: [
            {
              range: { start: { line: 0, character: 0 }, end: { line: 0, character: 1 } },
              message: "undefined name 'x'",
            },
          ],
        },
      },
    });
    stream.push({ message: { jsonrpc: "2.0", id: 7, method: "workspace/workspaceFolders" } });
    stream.push({
      message: {
        jsonrpc: "2.0",
        id: 8,
        method: "workspace/configuration",
        params: { items: [{}] },
      },
    });
    await tick();
    expect(t.diagnostics).toEqual([["/p/a.py", 1]]);
    expect(t.sent.slice(-2).map(([, m]) => m)).toEqual([
      { jsonrpc: "2.0", id: 7, result: [{ uri: "file:///p", name: "p" }] },
      { jsonrpc: "2.0", id: 8, result: [null] },
    ]);
  });

  it("ends sessions of another folder once nothing of theirs is open, and all at the end", async () => {
    const t = setup();
    t.manager.sync([doc("/other/x.py", "python")], "/p");
    await tick();
    t.manager.sync([doc("/p/y.py", "python")], "/p");
    await tick();
    expect(t.streams.map((s) => [s.args.folder, s.ended])).toEqual([
      ["/other", true],
      ["/p", false],
    ]);
    t.manager.endAll();
    expect(t.streams[1].ended).toBe(true);
  });
});

describe("texts changed outside the editor", () => {
  const tab = (id: number, path: string | null, value: string) => ({
    id,
    path,
    name: path?.split("/").pop() ?? "x.py",
    value,
  });

  it("are the changed documents with a file that the editor does not show", () => {
    const before = [
      tab(1, "/p/a.py", "a"),
      tab(2, "/p/b.cpp", "b"),
      tab(3, "/p/c.py", "c"),
      tab(4, null, "d"),
      tab(5, "/p/e.py", "e"),
    ];
    const after = [
      tab(1, "/p/a.py", "a2"),
      tab(2, "/p/b.cpp", "b2"),
      tab(3, "/p/c.py", "c"),
      tab(4, null, "d2"),
      tab(5, "/p/f.py", "e2"),
      tab(6, "/p/g.py", "g"),
    ];
    expect(textsChangedOutside(before, after, new Set(["/p/a.py"]))).toEqual([
      { path: "/p/b.cpp", languageId: "cpp", text: "b2" },
    ]);
  });
});
