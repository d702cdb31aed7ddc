/*
 * Reads newline-ended JSON requests from one descriptor, hands them to the dispatcher, and writes
 * replies and stream events as lines to another. The calling thread runs the read loop,
 * completions write their own replies as they finish, and a sender thread drains the stream hub
 * after its wake callback fires. They meet in a mutex-guarded output whose failure flag also ends
 * the read loop. At shutdown the streams end before the sender is told to stop, so events already
 * announced by a wake still go out.
 */
#include "remote/serve.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "app/config.h"
#include "base/file_io.h"

namespace veltrane {
namespace {

// How many bytes of events go out in one line at most (one larger event still goes alone).
constexpr std::size_t kBatchBytes = 256 * 1024;

// Compact dumping escapes newlines inside strings, so the added one is the only newline in the
// line; bytes that are not valid UTF-8 are replaced instead of making dump throw.
std::string line_of(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// The output, shared by the threads that finish calls and the one that sends events. Once a
// write fails nothing more is written.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}
  void write(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (failed_) return;
    if (!write_all(fd_, line.data(), line.size())) failed_ = true;
  }
  bool failed() {
    std::lock_guard lock(mutex_);
    return failed_;
  }

 private:
  const int fd_;
  std::mutex mutex_;
  bool failed_ = false;
};

struct Wake {
  std::mutex mutex;
  std::condition_variable changed;
  bool woken = false;
  bool done = false;
};

void send_events(StreamHub& streams, Output& output, Wake& wake) {
  while (true) {
    {
      std::unique_lock lock(wake.mutex);
      wake.changed.wait(lock, [&] { return wake.woken || wake.done; });
      // A wake still pending when `done` is set gets its draining pass first; the thread leaves at
      // the next check.
      if (wake.done && !wake.woken) return;
      // Cleared before the hub is drained, so a wake that comes during the draining sets it again
      // and causes another pass.
      wake.woken = false;
    }
    for (auto batch = streams.take(kBatchBytes); !batch.empty();
         batch = streams.take(kBatchBytes)) {
      output.write("{\"batch\":" + page_batch_text(batch) + "}\n");
    }
  }
}

void serve_line(Dispatcher& dispatcher, const std::shared_ptr<Output>& output,
                std::string_view line) {
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return;
  auto parsed = parse_outside_json(line);
  if (!parsed || !parsed->is_object()) {
    output->write(line_of({{"error", "A request is not a JSON object"}}));
    return;
  }
  Json id = parsed->value("id", Json());
  auto name = parsed->find("invoke");
  if (name == parsed->end() || !name->is_string()) {
    output->write(line_of({{"id", id}, {"error", "A request names no command"}}));
    return;
  }
  Json args = parsed->value("args", Json::object());
  // The completion holds its own share of the output and a copy of the id, because it may run
  // after this function has returned.
  dispatcher.dispatch(name->get<std::string>(), args, [output, id](Result<Json> result) {
    Json reply = {{"id", id}};
    if (result) {
      reply["reply"] = std::move(*result);
    } else {
      reply["error"] = result.error();
    }
    output->write(line_of(reply));
  });
}

}  // namespace

bool valid_stream_prefix(std::string_view prefix) {
  for (char c : prefix) {
    bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!plain) return false;
  }
  return prefix.size() <= 32;
}

std::string serve_ready_text() {
  return std::string(config::kProductName) + " " + config::kVersion;
}

int run_serve(Dispatcher& dispatcher, const std::shared_ptr<StreamHub>& streams, int input,
              int output_fd) {
  auto output = std::make_shared<Output>(output_fd);
  auto wake = std::make_shared<Wake>();
  // A stream is announced before the reply that names it, so the other side can hold its events.
  streams->set_on_open([output](const std::string& id) {
    output->write(line_of({{"opened", id}}));
  });
  streams->set_wake([wake] {
    std::lock_guard lock(wake->mutex);
    wake->woken = true;
    wake->changed.notify_all();
  });
  std::thread sender([&streams, output, wake] { send_events(*streams, *output, *wake); });
  output->write(line_of({{"ready", serve_ready_text()}}));

  char buffer[64 * 1024];
  std::string pending;
  while (!output->failed()) {
    ssize_t count = ::read(input, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(count));
    std::size_t start = 0;
    for (auto end = pending.find('\n', start); end != std::string::npos;
         end = pending.find('\n', start)) {
      serve_line(dispatcher, output, std::string_view(pending).substr(start, end - start));
      start = end + 1;
    }
    // What remains is the start of an unfinished line, kept for the next read. Erasing only after
    // the loop keeps the views given to serve_line valid.
    pending.erase(0, start);
  }
  streams->end_all();
  streams->set_on_open(nullptr);
  streams->set_wake(nullptr);
  {
    std::lock_guard lock(wake->mutex);
    wake->done = true;
    wake->changed.notify_all();
  }
  // Joined before returning because the sender holds `streams` by reference.
  sender.join();
  return output->failed() ? 1 : 0;
}

}  // namespace veltrane
