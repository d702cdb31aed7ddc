// A language server that misbehaves on purpose, for the end-to-end tests.
//   node fakeLanguageServer.mjs exit <log>   appends a line to <log> and exits with 3 at once
//   node fakeLanguageServer.mjs flood        answers initialize, then publishes diagnostics for
//                                            every open document without pause
import fs from "node:fs";

const [mode, log] = process.argv.slice(2);

if (mode === "exit") {
  if (log) fs.appendFileSync(log, `started ${process.pid}\n`);
  process.exit(3);
}

const send = (message) => {
  const body = Buffer.from(
    JSON.stringify({ jsonrpc: "2.0", ...message }),
    "utf8",
  );
  process.stdout.write(`Content-Length: ${body.length}\r\n\r\n`);
  process.stdout.write(body);
};

const open = new Set();
let round = 0;

function flood() {
  round += 1;
  for (const uri of open) {
    const diagnostics = [];
    for (let i = 0; i < 40; i++) {
      diagnostics.push({
        range: {
          start: { line: 0, character: 0 },
          end: { line: 0, character: 1 },
        },
        severity: 2,
        message: `flood ${round} #${i}`,
      });
    }
    send({
      method: "textDocument/publishDiagnostics",
      params: { uri, diagnostics },
    });
  }
  // As fast as the reader takes it (a megabyte at most waits in this process).
  if (process.stdout.writableLength > 1 << 20)
    process.stdout.once("drain", flood);
  else setImmediate(flood);
}

let buffer = Buffer.alloc(0);
process.stdin.on("data", (chunk) => {
  buffer = Buffer.concat([buffer, chunk]);
  for (;;) {
    const headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return;
    const length = Number(
      /Content-Length: (\d+)/i.exec(
        buffer.subarray(0, headerEnd).toString(),
      )[1],
    );
    if (buffer.length < headerEnd + 4 + length) return;
    const message = JSON.parse(
      buffer.subarray(headerEnd + 4, headerEnd + 4 + length).toString(),
    );
    buffer = buffer.subarray(headerEnd + 4 + length);
    if (message.method === "initialize") {
      send({
        id: message.id,
        result: { capabilities: { textDocumentSync: 2 } },
      });
    } else if (message.method === "textDocument/didOpen") {
      const first = open.size === 0;
      open.add(message.params.textDocument.uri);
      if (first) flood();
    } else if (message.method === "shutdown") {
      send({ id: message.id, result: null });
    } else if (message.method === "exit") {
      process.exit(0);
    } else if (message.id !== undefined && message.method !== undefined) {
      send({ id: message.id, result: null });
    }
  }
});
