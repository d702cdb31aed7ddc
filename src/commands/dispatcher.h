#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/json.h"
#include "base/result.h"
#include "commands/command_table.h"

namespace veltrane {

using Completion = std::function<void(Result<Json>)>;

// Runs queued jobs one at a time, in arrival order, on one thread of its own.
class SerialWorker {
 public:
  SerialWorker();
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;
  void post(std::function<void()> job);

 private:
  void loop();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

// Takes a call (name, arguments) and a completion, and runs the command on its lane. The
// completion runs on the thread that finished the command (the caller's own thread for the
// immediate lane and for refused calls); a window hands it back to its main loop.
class Dispatcher {
 public:
  Dispatcher(CommandTable table, AppContext context);
  ~Dispatcher();
  void dispatch(const std::string& name, const Json& args, Completion done);

  // Runs one call and waits for its reply (headless mode, tests).
  Result<Json> call(const std::string& name, const Json& args);

  const CommandTable& table() const { return table_; }

 private:
  void run_on_lane(const CommandSpec& command, Args args, Completion done);

  CommandTable table_;
  AppContext context_;
  SerialWorker workspace_lane_;
  SerialWorker runner_lane_;
};

// Calls the handler and turns anything it throws into an error text.
Result<Json> run_handler(const CommandSpec& command, const Args& args, const AppContext& context);

}  // namespace veltrane
