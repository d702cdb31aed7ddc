#pragma once

// One language server for one stream: runs the server, hands each message it sends to the page as
// an event, passes the page's messages to it, restarts it with back-off when it stops, gives up
// after the third stop, and ends it (shutdown, exit, then its process group) when the stream ends.
//
// Events: {"started": {"generation": n}}, {"message": <JSON-RPC message>},
// {"exited": {"code": n, "restartInMs": ms}}, {"failed": "<text>"}. Diagnostics
// (textDocument/publishDiagnostics) are coalesced per document: only the newest waits.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "lsp/server_process.h"
#include "streams/stream_hub.h"

namespace veltrane::lsp {

struct SessionOptions {
  std::string server_name;           // for the texts: "clangd"
  std::vector<std::string> command;  // argv
  std::string root;                  // the server's working folder
  // The wait before each restart; the stop after the last one is final.
  std::vector<std::chrono::milliseconds> restart_delays = {std::chrono::milliseconds(500),
                                                           std::chrono::milliseconds(1000)};
  // How long a server has to answer shutdown and exit before its group is signalled.
  std::chrono::milliseconds shutdown_wait = std::chrono::milliseconds(1000);
};

// The text of the `failed` event after the last restart.
std::string stopped_text(const std::string& server_name, std::size_t stops);

class ServerSession : public std::enable_shared_from_this<ServerSession> {
 public:
  // `first` is the server's first process, started by the caller (so that a server that cannot
  // start is an error of the command); it takes messages at once.
  ServerSession(SessionOptions options, std::shared_ptr<ServerProcess> first);

  // Runs the server until the stream ends. On the stream's own thread.
  void run(StreamWriter out);

  // Frames a message and queues it for the running server. Dropped without an error while the
  // server restarts; an error once the session has ended or the server is not reading.
  Status send(const Json& message);

  // The stream ended: `run` ends the server and returns. Any thread, never waits.
  void cancel();
  // The program ends: the server's process group is killed now.
  void kill_now();
  bool ended() const;

 private:
  enum class Outcome { kStopped, kEnded, kBroken };
  // Carries messages both ways until the server stops (kStopped), the stream ends (kEnded) or the
  // server sends what cannot be read (kBroken, after the `failed` event).
  Outcome serve(StreamWriter& out, const std::shared_ptr<ServerProcess>& process);
  // Asks the server to shut down and exit (unless it is `broken`: it would not understand), then
  // ends its process group and reaps it.
  void end_server(const std::shared_ptr<ServerProcess>& process, bool broken = false);
  // Waits up to `wait` unless the session is cancelled; false when it was.
  bool pause(std::chrono::milliseconds wait);
  bool cancelled() const;

  const SessionOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::shared_ptr<ServerProcess> current_;  // takes messages; none while restarting or ending
  std::shared_ptr<ServerProcess> running_;  // the process until it is reaped
  bool cancelled_ = false;
  bool ended_ = false;
  bool exit_sent_ = false;  // the page sent `exit`: the stop that follows is expected
};

}  // namespace veltrane::lsp
