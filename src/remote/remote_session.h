#pragma once

// The remote folder a window has open: its connection, the commands that go there, and the
// reconnection after the connection is lost. Calls made while it reconnects wait for it (a save
// is not failed for a moment's loss); the page hears of the state on a stream of its own.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "commands/command_table.h"
#include "remote/remote_link.h"
#include "remote/ssh_target.h"
#include "streams/stream_hub.h"

namespace veltrane {

// Whether a command touches the folder, and so runs where the folder is.
bool runs_at_folder(std::string_view command);

class RemoteSession : public std::enable_shared_from_this<RemoteSession> {
 public:
  RemoteSession(SshTarget target, LinkSettings settings, std::shared_ptr<StreamHub> hub);
  ~RemoteSession();

  // The session's life, on a thread of its own that lasts as long (its ssh children end with it):
  // connects, asking the person through `status` what ssh asks; calls `connected` and says
  // {"state": "connected", "folder": {uri, label, root}}; then tells of losses and
  // reconnections until closed. A first connection that fails ends `status` with ssh's words.
  void run(StreamWriter status, std::function<void()> connected);
  // The person's answer to question `id` of the status stream; none declines.
  Status answer(int id, std::optional<std::string> answer);
  // Ends the connection and any reconnecting; calls still waiting get an error.
  void close();
  // Sends the call now, or once reconnected.
  void call(const std::string& name, const Json& args, Completion done);
  const SshTarget& target() const { return target_; }

 private:
  struct Waiting {
    std::string name;
    Json args;
    Completion done;
  };
  Result<std::shared_ptr<RemoteLink>> connect();
  void watch(const std::shared_ptr<RemoteLink>& link);
  void reconnect(std::string why);
  void supervise();
  std::optional<std::string> ask(const std::string& question);

  const SshTarget target_;
  const LinkSettings settings_;
  const std::shared_ptr<StreamHub> hub_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::shared_ptr<RemoteLink> link_;
  std::deque<Waiting> waiting_;
  std::optional<StreamWriter> status_;
  bool closed_ = false;
  bool lost_ = false;
  int last_question_ = 0;
  int asked_ = 0;  // the question waiting for its answer; 0: none
  std::optional<std::string> answer_;
};

// The window's router: the calls for the open remote folder go to its session.
class RemoteRouter : public CommandRouter {
 public:
  bool forward(const std::string& name, const Json& args, Completion& done) override;
  // Replaces the open session (closing the one before); null closes it.
  void set(std::shared_ptr<RemoteSession> session);

 private:
  std::mutex mutex_;
  std::shared_ptr<RemoteSession> session_;
};

}  // namespace veltrane
