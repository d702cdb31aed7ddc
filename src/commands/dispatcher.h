#pragma once

// Runs commands from the table on their lanes (immediate, the serial workspace and Git workers, the
// runner's worker, the AI pool) and hands each reply to a completion.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "commands/command_table.h"

namespace veltrane {

// Runs queued jobs in arrival order on at most `threads` threads of its own, started as work
// arrives and kept until the pool ends. With one thread the jobs run one at a time.
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues the job. Fails with the system's error text when no thread can run it (none exists
  // and none can be made); the job is then dropped without running.
  Status post(std::function<void()> job);

 private:
  void loop();
  const std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// How many AI calls run at once; later ones wait in arrival order.
inline constexpr std::size_t kConcurrentLaneThreads = 4;

// Takes a call (name, arguments) and a completion, and runs the command on its lane. The
// completion runs exactly once, on the thread that finished the command (the caller's own thread
// for the immediate lane and for refused calls); a window hands it back to its main loop. Nothing
// is thrown: a call that cannot be scheduled gets "Cannot start " + name + ": " + the system's
// error text as its reply.
class Dispatcher {
 public:
  Dispatcher(CommandTable table, AppContext context);
  ~Dispatcher();
  void dispatch(const std::string& name, const Json& args, Completion done);

  // Runs one call and waits for its reply (headless mode, tests).
  Result<Json> call(const std::string& name, const Json& args);

  const CommandTable& table() const { return table_; }

 private:
  CommandTable table_;
  AppContext context_;
  WorkerPool workspace_lane_{1};
  WorkerPool git_lane_{1};
  WorkerPool runner_lane_{1};
  WorkerPool concurrent_lane_{kConcurrentLaneThreads};
};

// Calls the handler and turns anything it throws into an error text.
Result<Json> run_handler(const CommandSpec& command, const Args& args, const AppContext& context);

}  // namespace veltrane
