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
  std::mutex printing;               // one line at a time on standard output
  std::mutex calling;                // held while a command from standard input runs
  Dispatcher* dispatcher = nullptr;  // none once the streams are no longer followed
};

std::string json_line(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Runs a line of standard input that reads {"invoke": "<command>", "args": {…}} and prints
// {"invoked": "<command>", "reply": …} or {"invoked": "<command>", "error": "<text>"}, so that a
// script can talk to the streams it follows (write to a terminal, send to a language server).
// Other lines are ignored.
void run_input_line(Signal& signal, std::string_view line) {
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return;
  auto parsed = parse_outside_json(line);
  if (!parsed || !parsed->is_object()) return;
  auto name = parsed->find("invoke");
  if (name == parsed->end() || !name->is_string()) return;
  Json args = parsed->value("args", Json::object());
  Json result = Json::object();
  result["invoked"] = *name;
  {
    std::lock_guard lock(signal.calling);
    if (signal.dispatcher == nullptr) return;
    auto reply = signal.dispatcher->call(name->get<std::string>(), args);
    if (reply) {
      result["reply"] = std::move(*reply);
    } else {
      result["error"] = reply.error();
    }
  }
  std::lock_guard lock(signal.printing);
  std::cout << json_line(result) << std::endl;
}

void watch_standard_input(std::shared_ptr<Signal> signal, std::shared_ptr<StreamHub> streams) {
  std::thread([signal, streams] {
    char buffer[4096];
    std::string pending;
    while (true) {
      ssize_t count = ::read(0, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(count));
      for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        run_input_line(*signal, std::string_view(pending).substr(0, end));
        pending.erase(0, end + 1);
      }
    }
    streams->end_all();
    std::lock_guard lock(signal->mutex);
    signal->input_closed = true;
    signal->changed.notify_all();
  }).detach();
}

int follow_streams(Dispatcher& dispatcher, const std::shared_ptr<StreamHub>& streams,
                   bool watch_input) {
  auto signal = std::make_shared<Signal>();
  signal->dispatcher = &dispatcher;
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
    std::lock_guard printing(signal->printing);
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
  std::lock_guard calling(signal->calling);
  signal->dispatcher = nullptr;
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
  return follow_streams(dispatcher, streams, watch_input);
}

}  // namespace veltrane
