#pragma once

// One running server on another machine, reached through the system's `ssh` client with the
// person's own configuration, keys and agent. Calls go out as lines and their replies come back
// in whatever order they finish; the server's streams are held here under their own ids, so the
// page reads them like any other.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "commands/dispatcher.h"
#include "remote/ssh_target.h"
#include "streams/stream_hub.h"

namespace veltrane {

namespace lsp {
class ServerProcess;
}

struct LinkSettings {
  std::string ssh_program = "ssh";
  std::string config_file;     // ssh -F; empty: ssh's own (~/.ssh/config)
  std::string control_folder;  // where the shared connection's socket lives; empty: none shared
  std::string executable;      // this program, copied to the remote when it has none
  // Answers what ssh asks (a password, a passphrase, a new host key); none declines. Without it
  // ssh asks nobody and fails instead.
  std::function<std::optional<std::string>(const std::string&)> ask;
};

// The arguments for ssh up to and including the host: no terminal, no questions on a terminal
// (they would wait for nobody), one shared connection per host, and a dead peer noticed.
std::vector<std::string> ssh_arguments(const SshTarget& target, const LinkSettings& settings,
                                       bool may_ask = false);

// The remote side's start: the program on the remote's PATH when it is this version, else the
// copy in the versioned folder under the remote user's data folder, else a line saying what the
// remote is ("veltrane-missing <system> <machine>").
std::string remote_start_script(std::string_view stream_prefix);
// Copies standard input to that versioned folder, replacing a copy only once it is whole.
std::string remote_copy_script();

class RemoteLink : public std::enable_shared_from_this<RemoteLink> {
 public:
  // Starts the server (copying this program first when the remote has none it can use) and waits
  // for its first line. Stream ids it opens begin with `stream_prefix`. Errors are ssh's own last
  // words where it gave some.
  static Result<std::shared_ptr<RemoteLink>> connect(const SshTarget& target,
                                                     const LinkSettings& settings,
                                                     std::string stream_prefix,
                                                     std::shared_ptr<StreamHub> hub);
  ~RemoteLink();
  RemoteLink(const RemoteLink&) = delete;
  RemoteLink& operator=(const RemoteLink&) = delete;

  // Sends a call; `done` runs once with the reply, or with the lost connection's text. False,
  // with `done` left as it was, when the connection is lost already.
  bool call(const std::string& name, const Json& args, Completion& done);

  bool connected() const { return connected_; }
  // Told once, on the link's thread, when the connection is lost (not when it is closed here).
  void on_lost(std::function<void(const std::string&)> lost);
  // Ends the server and the connection; calls still waiting get `why`.
  void close(const std::string& why);

 private:
  RemoteLink(SshTarget target, std::shared_ptr<lsp::ServerProcess> process,
             std::shared_ptr<StreamHub> hub);
  void run(std::string first_bytes);
  void take_line(std::string_view line);
  void take_batch(const Json& batch);
  void end_everything(const std::string& why);

  const SshTarget target_;
  const std::shared_ptr<lsp::ServerProcess> process_;
  const std::shared_ptr<StreamHub> hub_;
  std::atomic<bool> connected_{true};
  std::atomic<bool> closing_{false};
  std::mutex mutex_;
  std::int64_t next_call_ = 1;
  std::map<std::int64_t, Completion> waiting_;
  std::map<std::string, StreamWriter> streams_;
  std::function<void(const std::string&)> lost_;
  std::thread reader_;
};

}  // namespace veltrane
