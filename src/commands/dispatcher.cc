#include "commands/dispatcher.h"

#include <exception>
#include <future>
#include <utility>

namespace veltrane {

SerialWorker::SerialWorker() : thread_([this] { loop(); }) {}

SerialWorker::~SerialWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SerialWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SerialWorker::loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

Result<Json> run_handler(const CommandSpec& command, const Args& args, const AppContext& context) {
  try {
    return command.handler(args, context);
  } catch (const std::exception& e) {
    return fail(std::string("Internal error in ") + command.name + ": " + e.what());
  } catch (...) {
    return fail(std::string("Internal error in ") + command.name);
  }
}

Dispatcher::Dispatcher(CommandTable table, AppContext context)
    : table_(std::move(table)), context_(std::move(context)) {}

Dispatcher::~Dispatcher() = default;

void Dispatcher::dispatch(const std::string& name, const Json& args, Completion done) {
  const CommandSpec* command = table_.find(name);
  if (command == nullptr) {
    done(fail(command_not_found_text(name)));
    return;
  }
  auto decoded = decode_args(*command, args);
  if (!decoded) {
    done(std::move(decoded).take_error());
    return;
  }
  run_on_lane(*command, std::move(decoded).value(), std::move(done));
}

void Dispatcher::run_on_lane(const CommandSpec& command, Args args, Completion done) {
  // The job owns copies of what it needs, so a detached AI call never points into the
  // dispatcher.
  auto job = [command, context = context_, args = std::move(args), done = std::move(done)] {
    done(run_handler(command, args, context));
  };
  switch (command.lane) {
    case Lane::kImmediate:
      job();
      break;
    case Lane::kWorkspace:
      workspace_lane_.post(std::move(job));
      break;
    case Lane::kRunner:
      runner_lane_.post(std::move(job));
      break;
    case Lane::kConcurrent:
      // Nothing cancels an AI request when the page stops waiting; the thread ends with it.
      std::thread(std::move(job)).detach();
      break;
  }
}

Result<Json> Dispatcher::call(const std::string& name, const Json& args) {
  std::promise<Result<Json>> reply;
  auto future = reply.get_future();
  dispatch(name, args, [&reply](Result<Json> result) { reply.set_value(std::move(result)); });
  return future.get();
}

}  // namespace veltrane
