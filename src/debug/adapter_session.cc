/*
 * Relays a debug adapter's messages to a stream and sees the adapter through to its end. `run`
 * reads until the adapter closes, a message is unreadable or the session is cancelled, then reaps
 * the adapter and ends the stream. `send`, `cancel` and `kill_now` cooperate with it through flags
 * guarded by one mutex.
 */
#include "debug/adapter_session.h"

#include <algorithm>
#include <thread>

#include "lsp/message_framing.h"

namespace veltrane::debug {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kPollWait(200);
// After being asked to end, how long the group has before it is killed.
constexpr milliseconds kTermGrace(300);
// The sequence number of the back end's own disconnect: far above the page's.
constexpr long long kDisconnectSeq = 1LL << 40;

// Invalid UTF-8 is replaced, where the default handler would throw.
std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

AdapterSession::AdapterSession(AdapterSessionOptions options,
                               std::shared_ptr<AdapterChannel> channel)
    : options_(std::move(options)), channel_(std::move(channel)) {}

void AdapterSession::run(StreamWriter out) {
  // The weak pointer keeps the stream's callback from prolonging the session's life.
  out.on_cancel([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->cancel();
  });
  lsp::MessageReader reader;
  std::string bytes;
  bool stopped = false;  // the adapter closed its output
  bool broken = false;
  while (!cancelled() && !stopped && !broken) {
    auto got = channel_->exchange(bytes, kPollWait);
    if (got == AdapterChannel::Read::kClosed) {
      stopped = true;
      break;
    }
    if (got != AdapterChannel::Read::kData) continue;
    reader.feed(bytes);
    while (true) {
      auto body = reader.next();
      // An empty result means the next message is still incomplete; a failed one falls through to
      // the error reply.
      if (body && !*body) break;
      Result<Json> message = body ? parse_outside_json(**body) : Result<Json>(Error{body.error()});
      if (message && !message->is_object()) message = fail("a message that is not an object");
      if (!message) {
        out.push(Json{{"failed", "The debugger " + options_.adapter_name +
                                     " sent a message that cannot be read: " + message.error()}});
        broken = true;
        break;
      }
      Json event = Json::object();
      event["message"] = std::move(*message);
      if (!out.push(event)) {
        // The break leaves only the inner loop; the cancelled flag ends the outer one.
        cancel();
        break;
      }
    }
  }
  if (stopped) {
    // Whatever the adapter left in its group goes with it.
    channel_->kill();
    int code = channel_->wait_exit();
    bool expected;
    {
      std::lock_guard lock(mutex_);
      // An end that was asked for is reported as "exited", any other as "failed".
      expected = leaving_ || cancelled_;
    }
    if (expected) {
      out.push(Json{{"exited", Json{{"code", code}}}});
    } else {
      out.push(Json{{"failed", channel_->stopped_text(options_.adapter_name, code)}});
    }
  } else {
    end_adapter();
  }
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  out.end();
}

// Escalates in three steps: a disconnect request, SIGTERM, then SIGKILL. Output read meanwhile is
// discarded.
void AdapterSession::end_adapter() {
  const auto deadline = Clock::now() + options_.disconnect_wait;
  Json disconnect = Json::object();
  disconnect["seq"] = kDisconnectSeq;
  disconnect["type"] = "request";
  disconnect["command"] = "disconnect";
  disconnect["arguments"] = Json{{"terminateDebuggee", true}};
  (void)channel_->write(lsp::frame_message(dump(disconnect)));
  std::string bytes;
  while (!channel_->exited() && Clock::now() < deadline) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    // Calling `exchange` is also what sends the queued disconnect. The wait is kept between 1 and
    // 200 ms, so 750 ms left gives 200.
    if (channel_->exchange(bytes, std::min(std::max(left, milliseconds(1)), kPollWait)) ==
        AdapterChannel::Read::kClosed) {
      // A closed channel returns at once, so without this pause the loop would spin until the
      // process exits.
      std::this_thread::sleep_for(milliseconds(20));
    }
  }
  if (!channel_->exited()) {
    channel_->terminate();
    const auto kill_at = Clock::now() + kTermGrace;
    while (!channel_->exited() && Clock::now() < kill_at) {
      if (channel_->exchange(bytes, milliseconds(20)) == AdapterChannel::Read::kClosed) {
        std::this_thread::sleep_for(milliseconds(20));
      }
    }
  }
  // Runs even if the adapter has exited, since others in its group may remain.
  channel_->kill();
  channel_->wait_exit();
}

Status AdapterSession::send(const Json& message) {
  {
    std::lock_guard lock(mutex_);
    if (ended_ || cancelled_) return fail("The debugger has ended");
    if (message.is_object() && message.value("type", Json()) == "request") {
      Json command = message.value("command", Json());
      // Set before the request is written, so even an immediate exit counts as expected.
      if (command == "disconnect" || command == "terminate") leaving_ = true;
    }
  }
  return channel_->write(lsp::frame_message(dump(message)));
}

void AdapterSession::cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  // The flag is set first; otherwise `run` could wake, see no cancellation and wait again.
  channel_->wake();
}

void AdapterSession::kill_now() {
  // Cancelling before the kill makes `run` treat the exit as expected.
  cancel();
  channel_->kill();
}

bool AdapterSession::cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

}  // namespace veltrane::debug
