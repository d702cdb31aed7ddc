#include "app/headless.h"

#include <unistd.h>

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

namespace veltrane {
namespace {

// How many bytes of events are printed between two looks at the streams.
constexpr std::size_t kPrintBatchBytes = 1 << 20;

// Shared with the thread that watches standard input, which may outlive the loop.
struct Signal {
  std::mutex mutex;
  std::condition_variable changed;
  bool woken = false;
  bool input_closed = false;
};

void watch_standard_input(std::shared_ptr<Signal> signal, std::shared_ptr<StreamHub> streams) {
  std::thread([signal, streams] {
    char buffer[4096];
    while (true) {
      ssize_t count = ::read(0, buffer, sizeof buffer);
      if (count == 0 || (count < 0 && errno != EINTR)) break;
    }
    streams->end_all();
    std::lock_guard lock(signal->mutex);
    signal->input_closed = true;
    signal->changed.notify_all();
  }).detach();
}

int follow_streams(const std::shared_ptr<StreamHub>& streams, bool watch_input) {
  auto signal = std::make_shared<Signal>();
  streams->set_wake([signal] {
    std::lock_guard lock(signal->mutex);
    signal->woken = true;
    signal->changed.notify_all();
  });
  if (watch_input) watch_standard_input(signal, streams);
  int status = 0;
  while (true) {
    {
      std::unique_lock lock(signal->mutex);
      signal->changed.wait(lock, [&] { return signal->woken || signal->input_closed; });
      signal->woken = false;
    }
    for (auto batch = streams->take(kPrintBatchBytes); !batch.empty();
         batch = streams->take(kPrintBatchBytes)) {
      for (const auto& delivery : batch) {
        for (const auto& event : delivery.events) std::cout << event << '\n';
        if (delivery.ended && delivery.error) {
          std::cout.flush();
          std::cerr << *delivery.error << "\n";
          status = 1;
        }
      }
    }
    std::cout.flush();
    if (streams->count() == 0) break;
  }
  streams->set_wake(nullptr);
  return status;
}

}  // namespace

int run_headless(Dispatcher& dispatcher, const std::shared_ptr<StreamHub>& streams,
                 const std::string& command, const std::optional<std::string>& arguments,
                 bool watch_input) {
  Json args = Json::object();
  if (arguments) {
    auto parsed = parse_outside_json(*arguments);
    if (!parsed) {
      std::cerr << "The arguments are not valid JSON: "
                << (parsed.error() == json_nesting_text() ? parsed.error() : *arguments) << "\n";
      return 2;
    }
    args = std::move(*parsed);
    if (!args.is_object()) {
      std::cerr << "The arguments must be a JSON object, for example '{\"path\":\"/tmp/a.txt\"}'\n";
      return 2;
    }
  }
  Result<Json> reply = dispatcher.call(command, args);
  if (!reply) {
    std::cerr << reply.error() << "\n";
    return 1;
  }
  std::cout << reply->dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
  if (!streams || streams->count() == 0) return 0;
  std::cout.flush();
  return follow_streams(streams, watch_input);
}

}  // namespace veltrane
