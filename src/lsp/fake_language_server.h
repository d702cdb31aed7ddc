#pragma once

// Test support: a small language server in Python whose behaviour the test picks, written into a
// test folder. It speaks the protocol's framing on its standard input and output.
//
//   echo      answers every request with its params as the result, "shutdown" with null; exits
//             with 0 on "exit" and with 5 on the notification "test/die"; logs each method
//   crash     exits with 3 at once
//   flood     sends N diagnostics for one document (numbered in params.version), then one
//             "test/done" notification, writes the file "flooded" and waits
//   stubborn  starts a child that sleeps, writes both pids to "pids", ignores SIGTERM and every
//             message
//   garbage   sends a header that is not the protocol's
//   deaf      never reads its input

#include <string>

#include "base/test_folder.h"

namespace veltrane::testing {

inline constexpr const char* kFakeLanguageServer = R"PY(
import json, os, signal, subprocess, sys, time

mode, folder = sys.argv[1], sys.argv[2]
out = sys.stdout.buffer
def send(message):
    body = json.dumps(message).encode()
    out.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    out.flush()
def receive():
    headers = {}
    while True:
        line = sys.stdin.buffer.readline()
        if not line:
            return None
        line = line.strip()
        if not line:
            break
        name, _, value = line.decode().partition(":")
        headers[name.strip().lower()] = value.strip()
    return json.loads(sys.stdin.buffer.read(int(headers["content-length"])))
def log(text):
    with open(os.path.join(folder, "log"), "a") as f:
        f.write(text + "\n")

with open(os.path.join(folder, "pid"), "w") as f:
    f.write(str(os.getpid()))
if mode == "crash":
    sys.exit(3)
if mode == "deaf":
    time.sleep(300)
if mode == "garbage":
    out.write(b"Content-Length: x\r\n\r\n{}")
    out.flush()
    time.sleep(60)
if mode == "stubborn":
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    child = subprocess.Popen(["sleep", "300"])
    with open(os.path.join(folder, "pids"), "w") as f:
        f.write("%d %d" % (os.getpid(), child.pid))
    while receive() is not None:
        pass
    time.sleep(300)
if mode == "flood":
    count = int(sys.argv[3])
    for n in range(count):
        send({"jsonrpc": "2.0", "method": "textDocument/publishDiagnostics",
              "params": {"uri": "file:///a.cpp", "version": n, "diagnostics": []}})
    send({"jsonrpc": "2.0", "method": "test/done"})
    open(os.path.join(folder, "flooded"), "w").close()
while True:
    message = receive()
    if message is None:
        sys.exit(0)
    method = message.get("method")
    log(method or "response")
    if method == "exit":
        sys.exit(0)
    if method == "test/die":
        sys.exit(5)
    if "id" in message and method is not None:
        send({"jsonrpc": "2.0", "id": message["id"],
              "result": None if method == "shutdown" else message.get("params")})
)PY";

// Writes the server into `folder` and returns its command for the page's overrides.
inline std::vector<std::string> fake_language_server(const TestFolder& folder,
                                                     const std::string& mode,
                                                     const std::string& extra = "") {
  std::string script = folder.write("fake_server.py", kFakeLanguageServer);
  std::vector<std::string> command = {"python3", script, mode, folder.str()};
  if (!extra.empty()) command.push_back(extra);
  return command;
}

}  // namespace veltrane::testing
