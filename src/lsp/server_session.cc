/*
 * Keeps one language server running for a client and streams what happens to it as started,
 * message, exited and failed events. run owns the loop: serve forwards messages until the server
 * stops, sends something unreadable or is no longer wanted, and then run either restarts it after
 * a delay or has end_server wind it down. Other threads act through send, cancel and kill_now,
 * sharing state under mutex_. current_ is the process send writes to, while running_ stays set
 * until the process is reaped, so kill_now can still reach it during the shutdown.
 */
#include "lsp/server_session.h"

#include <thread>

#include "lsp/message_framing.h"

namespace veltrane::lsp {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Also the longest serve waits on a silent server before it looks at the cancel flag again.
constexpr milliseconds kPollWait(200);
// After being asked to end, how long the group has before it is killed.
constexpr milliseconds kTermGrace(300);
const char* const kShutdownId = "veltrane-shutdown";

std::string dump(const Json& value) {
  // Invalid UTF-8 in a string is replaced, where the default handler would throw.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The key under which a message waits coalesced: diagnostics per document, nothing else.
std::string coalescing_key(const Json& message) {
  // A message without the expected method, or without a string uri, gets an empty key, and serve
  // then pushes it uncoalesced.
  auto method = message.find("method");
  if (method == message.end() || *method != "textDocument/publishDiagnostics") return {};
  auto params = message.find("params");
  if (params == message.end() || !params->is_object()) return {};
  auto uri = params->find("uri");
  if (uri == params->end() || !uri->is_string()) return {};
  return "diagnostics " + uri->get<std::string>();
}

Json notification(const char* method) {
  Json message = Json::object();
  message["jsonrpc"] = "2.0";
  message["method"] = method;
  return message;
}

}  // namespace

std::string stopped_text(const std::string& server_name, std::size_t stops) {
  return "The language server " + server_name + " stopped " + std::to_string(stops) +
         " times and was not restarted";
}

// Both pointers are set here, so send and kill_now reach the first server even before run begins.
ServerSession::ServerSession(SessionOptions options, std::shared_ptr<ServerProcess> first)
    : options_(std::move(options)), current_(first), running_(first) {}

void ServerSession::run(StreamWriter out) {
  // The weak pointer keeps the callback from holding the session alive.
  out.on_cancel([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->cancel();
  });
  std::shared_ptr<ServerProcess> process;
  {
    std::lock_guard lock(mutex_);
    process = running_;
  }
  std::size_t stops = 0;
  int generation = 0;
  while (true) {
    int code = 127;  // a server that could not be started again
    if (process) {
      // Counts servers that did start, whereas stops also counts restarts that failed.
      ++generation;
      bool too_late;
      {
        // Publishing the process and reading the flag under one lock closes a gap: a cancel that
        // comes earlier is seen here, and one that comes later finds the new process.
        std::lock_guard lock(mutex_);
        current_ = process;
        running_ = process;
        too_late = cancelled_;
      }
      if (too_late) {
        // Started again just as the program ends: there is no time to ask it to shut down.
        process->kill_group();
        process->wait_exit();
        std::lock_guard lock(mutex_);
        current_.reset();
        running_.reset();
        break;
      }
      Json started = Json::object();
      started["started"] = Json{{"generation", generation}};
      Outcome outcome = out.push(started) ? serve(out, process) : Outcome::kEnded;
      if (outcome != Outcome::kStopped) {
        {
          // Client messages must not reach the server any more once its shutdown begins, so
          // current_ goes first.
          std::lock_guard lock(mutex_);
          current_.reset();
        }
        end_server(process, outcome == Outcome::kBroken);
        std::lock_guard lock(mutex_);
        running_.reset();
        break;
      }
      {
        std::lock_guard lock(mutex_);
        current_.reset();
      }
      // Whatever the server left behind in its group goes with it.
      process->kill_group();
      code = process->wait_exit();
      bool expected;
      {
        std::lock_guard lock(mutex_);
        running_.reset();
        // A client that sent "exit" itself wanted this stop, so it is neither counted nor followed
        // by a restart.
        expected = exit_sent_;
      }
      if (expected) break;
    }
    ++stops;
    // With two delays, the first and second stop lead to restarts after delays[0] and delays[1],
    // and the third gives up. The count is not reset by a server that ran well in between.
    if (stops > options_.restart_delays.size()) {
      out.push(Json{{"failed", stopped_text(options_.server_name, stops)}});
      break;
    }
    auto delay = options_.restart_delays[stops - 1];
    Json exited = Json::object();
    exited["exited"] = Json{{"code", code}, {"restartInMs", delay.count()}};
    if (!out.push(exited) || !pause(delay)) break;
    auto again = ServerProcess::start(options_.command, options_.root);
    // A failed start leaves no process; the next turn then counts it as one more stop with the
    // code set at the top.
    process = again ? *again : nullptr;
  }
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
  out.end();
}

ServerSession::Outcome ServerSession::serve(StreamWriter& out,
                                            const std::shared_ptr<ServerProcess>& process) {
  MessageReader reader;
  std::string bytes;
  while (!cancelled()) {
    auto got = process->exchange(bytes, kPollWait);
    if (got == ServerProcess::Read::kClosed) return Outcome::kStopped;
    if (got != ServerProcess::Read::kData) continue;
    reader.feed(bytes);
    while (true) {
      auto body = reader.next();
      // The empty value is a placeholder that parsing replaces. Framing errors, parse errors and
      // non-objects thus all end in the one failure branch below.
      Result<Json> message = body ? Result<Json>(Json()) : Result<Json>(Error{body.error()});
      if (body && !*body) break;
      if (body) message = parse_outside_json(**body);
      if (message && !message->is_object()) message = fail("a message that is not an object");
      if (!message) {
        out.push(Json{{"failed", "The language server " + options_.server_name +
                                     " sent a message that cannot be read: " + message.error()}});
        return Outcome::kBroken;
      }
      Json event = Json::object();
      std::string key = coalescing_key(*message);
      event["message"] = std::move(*message);
      // A push that returns false ends the session: run then shuts the server down instead of
      // restarting it.
      if (!(key.empty() ? out.push(event) : out.push_coalesced(key, event))) {
        return Outcome::kEnded;
      }
    }
  }
  return Outcome::kEnded;
}

void ServerSession::end_server(const std::shared_ptr<ServerProcess>& process, bool broken) {
  // A server whose output cannot be read gets no time, since its reply to shutdown could not be
  // recognised; it goes straight to termination.
  const auto deadline = Clock::now() + (broken ? milliseconds(0) : options_.shutdown_wait);
  auto left = [&] {
    // Time can run out between the loop's check and the wait. Without the clamp a negative value
    // would reach poll, which takes it as no time limit.
    return std::max(milliseconds(0),
                    std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
  };
  Json shutdown = Json::object();
  shutdown["jsonrpc"] = "2.0";
  shutdown["id"] = kShutdownId;
  shutdown["method"] = "shutdown";
  if (!broken) (void)process->write(frame_message(dump(shutdown)));
  // Waits for the reply to shutdown, then asks the server to exit and waits for that.
  MessageReader reader;
  std::string bytes;
  bool exit_sent = false;
  while (left() > milliseconds(0)) {
    // write merely queues, so this call is also what delivers the shutdown and exit messages. It
    // goes on after exit was sent, when the output itself is ignored.
    auto got = process->exchange(bytes, std::min(left(), kPollWait));
    if (got == ServerProcess::Read::kClosed) break;
    if (got == ServerProcess::Read::kData && !exit_sent) {
      reader.feed(bytes);
      for (auto body = reader.next(); body && *body; body = reader.next()) {
        auto message = parse_outside_json(**body);
        if (message && message->is_object() && message->value("id", Json()) == kShutdownId) {
          (void)process->write(frame_message(dump(notification("exit"))));
          exit_sent = true;
        }
      }
    }
  }
  if (!process->exited()) {
    process->terminate_group();
    const auto kill_at = Clock::now() + kTermGrace;
    while (!process->exited() && Clock::now() < kill_at) {
      // Keeps reading so that a server blocked on a full pipe can exit.
      if (process->exchange(bytes, milliseconds(20)) == ServerProcess::Read::kClosed) {
        // Once the output is closed, exchange returns at once, and without this sleep the loop
        // would spin.
        std::this_thread::sleep_for(milliseconds(20));
      }
    }
  }
  // Even if the server has exited, its children may live on in the group. This has to come before
  // wait_exit, because signals do nothing after reaping.
  process->kill_group();
  process->wait_exit();
}

Status ServerSession::send(const Json& message) {
  std::shared_ptr<ServerProcess> process;
  {
    std::lock_guard lock(mutex_);
    if (ended_ || cancelled_) return fail("The language server has ended");
    process = current_;
    if (message.is_object() && message.value("method", Json()) == "exit") exit_sent_ = true;
  }
  if (!process) return Ok{};  // restarting: the page sends everything again after `started`
  // Written outside the session's lock; the local shared pointer keeps the process alive if run
  // drops it meanwhile.
  return process->write(frame_message(dump(message)));
}

void ServerSession::cancel() {
  std::shared_ptr<ServerProcess> process;
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    process = current_;
  }
  // The notification ends a restart delay in pause, and the wake below ends a wait in exchange, so
  // run reacts without waiting either out.
  changed_.notify_all();
  if (process) process->wake();
}

void ServerSession::kill_now() {
  // Cancelling first keeps run from taking the kill for a crash and starting the server again.
  cancel();
  std::shared_ptr<ServerProcess> process;
  {
    std::lock_guard lock(mutex_);
    process = running_;
  }
  if (process) process->kill_group();
}

bool ServerSession::ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

bool ServerSession::cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

bool ServerSession::pause(milliseconds wait) {
  std::unique_lock lock(mutex_);
  // True means the delay passed without a cancel. The predicate also covers a cancel made before
  // the wait began and wakeups without a cause.
  return !changed_.wait_for(lock, wait, [this] { return cancelled_; });
}

}  // namespace veltrane::lsp
