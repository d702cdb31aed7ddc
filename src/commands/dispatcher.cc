#include "commands/dispatcher.h"

#include <exception>
#include <future>
#include <system_error>
#include <utility>

#include "base/system_error.h"

namespace veltrane {

WorkerPool::WorkerPool(std::size_t threads) : limit_(threads == 0 ? 1 : threads) {
  threads_.reserve(limit_);  // starting a thread later never needs memory for the list
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

Status WorkerPool::post(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  jobs_.push_back(std::move(job));
  if (jobs_.size() > idle_ && threads_.size() < limit_) {
    try {
      threads_.emplace_back([this] { loop(); });
    } catch (const std::exception& e) {
      if (threads_.empty()) {
        jobs_.pop_back();
        auto* system = dynamic_cast<const std::system_error*>(&e);
        return fail(system != nullptr ? system_error_text(system->code().value()) : e.what());
      }
      // The threads there are take the job in turn.
    }
  }
  lock.unlock();
  wake_.notify_one();
  return ok_status();
}

void WorkerPool::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty()) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // whatever the job holds is released outside the lock
    lock.lock();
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
  // The completion is shared with the job, so that a job that cannot be scheduled is still
  // answered.
  std::shared_ptr<Completion> reply;
  try {
    if (context_.router && context_.router->forward(name, args, done)) return;
    reply = std::make_shared<Completion>(std::move(done));
    const CommandSpec* command = table_.find(name);
    if (command == nullptr) return (*reply)(fail(command_not_found_text(name)));
    auto decoded = decode_args(*command, args);
    if (!decoded) return (*reply)(std::move(decoded).take_error());

    // The job owns copies of what it needs, so a call still running when the dispatcher ends
    // never points into it.
    auto job = [command = *command, context = context_, args = std::move(decoded).value(), reply] {
      (*reply)(run_handler(command, args, context));
    };
    if (command->lane == Lane::kImmediate) return job();
    WorkerPool& lane = command->lane == Lane::kWorkspace ? workspace_lane_
                       : command->lane == Lane::kGit     ? git_lane_
                       : command->lane == Lane::kRunner  ? runner_lane_
                                                         : concurrent_lane_;
    Status posted = lane.post(std::move(job));
    if (!posted) (*reply)(fail("Cannot start " + name + ": " + posted.error()));
  } catch (const std::exception& e) {
    if (reply) (*reply)(fail("Cannot start " + name + ": " + e.what()));
  }
}

Result<Json> Dispatcher::call(const std::string& name, const Json& args) {
  std::promise<Result<Json>> reply;
  auto future = reply.get_future();
  dispatch(name, args, [&reply](Result<Json> result) { reply.set_value(std::move(result)); });
  return future.get();
}

}  // namespace veltrane
