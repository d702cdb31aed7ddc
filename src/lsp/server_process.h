#pragma once

// A language server's process: started with its standard input, output and error on pipes, in a
// process group of its own (so whatever it starts can be ended with it), written to without ever
// blocking the writer, read as raw bytes, and ended with its group.

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace veltrane::lsp {

// How many bytes of messages may wait for a server that does not read them.
inline constexpr std::size_t kServerInputLimit = 8u << 20;
// How much of the server's standard error is kept (the rest is read and dropped).
inline constexpr std::size_t kStderrTailBytes = 4096;

#ifdef _WIN32
inline constexpr const char* kNoLanguageServersText =
    "Language servers are not available on this system yet";
#endif

class ServerProcess {
 public:
  // Starts `command` (command[0] looked up in PATH) in `folder`, with `environment` set on top
  // of this program's own. Fails with the system's error text.
  static Result<std::shared_ptr<ServerProcess>> start(
      const std::vector<std::string>& command, const std::string& folder,
      const std::vector<std::pair<std::string, std::string>>& environment = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int pid() const { return pid_; }

  // Queues bytes for the server's standard input; `exchange` writes them as the pipe takes them.
  // Fails when more than kServerInputLimit bytes wait already. Any thread.
  Status write(std::string_view bytes);
  // Makes a waiting `exchange` return now. Any thread.
  void wake();

  enum class Read { kData, kIdle, kClosed };
  // Waits up to `wait` for output, for input to send or for `wake`; sends what the pipe takes of
  // the queued input, drains standard error and reads what the server wrote (at most 64 KiB)
  // into `bytes`. kClosed once the server has exited and its output is read, or its output was
  // closed. One thread calls it.
  Read exchange(std::string& bytes, std::chrono::milliseconds wait);

  // Whether the server itself has exited (it is not reaped here).
  bool exited();
  // Asks the server's process group to end (SIGTERM), or ends it (SIGKILL); nothing once the
  // server is reaped. Any thread.
  void terminate_group();
  void kill_group();
  // Waits for the server to exit and reaps it: its exit code, or 128 + the signal that ended it.
  int wait_exit();

  // The last kStderrTailBytes of what the server wrote to its standard error.
  std::string stderr_tail();

 private:
  ServerProcess() = default;
  void send_pending();
  void drain_stderr();
  void signal_group(int signal);

  int pid_ = -1;
  int input_ = -1;   // the server's standard input
  int output_ = -1;  // its standard output
  int errors_ = -1;  // its standard error
  int exit_watch_ = -1;
  int wake_read_ = -1;  // a byte arrives here on `write` and `wake`
  int wake_write_ = -1;
  bool output_closed_ = false;
  std::mutex mutex_;
  std::string pending_;  // input not yet taken by the pipe
  std::string stderr_tail_;
  bool reaped_ = false;
  int exit_code_ = -1;
};

}  // namespace veltrane::lsp
