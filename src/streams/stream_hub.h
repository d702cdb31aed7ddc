#pragma once

// Streams: what the back end tells the page without being asked (a terminal's output, files that
// changed, search results as they are found). A stream has an id; its events reach the page in
// the order they were pushed; it ends once, by its producer, by the page, or with its owner (the
// page: a reload or a closed window ends every stream). Nothing is dropped silently: while a
// stream's queue is full its producer waits (so a terminal's child stops being read), except that
// an event pushed with a coalescing key replaces a queued event with the same key.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace veltrane {

// How many bytes of events one stream may hold before its producer waits. One event larger than
// this is still taken when the queue is empty.
inline constexpr std::size_t kStreamQueueBytes = 1 << 20;

// What one stream has for the page: events (JSON texts) in order, then perhaps its end.
struct StreamDelivery {
  std::string id;
  std::vector<std::string> events;
  bool ended = false;
  std::optional<std::string> error;  // with `ended`: why the stream failed; none when it finished
};

namespace detail {
struct HubCore;
struct StreamState;
}  // namespace detail

// The producer's end of one stream. Copies share the stream; every member is thread-safe.
class StreamWriter {
 public:
  const std::string& id() const;

  // Queues one event, waiting while the queue is full. False once the stream has ended: the
  // producer should stop.
  bool push(const Json& event);
  // Replaces the queued, not yet delivered event with the same key (keeping its place), or
  // queues the event as `push` does. For bursts where only the latest value counts (progress, a
  // file changed many times). An empty key never coalesces.
  bool push_coalesced(const std::string& key, const Json& event);

  bool is_open() const;

  // Ends the stream after the events already queued; `error` says why it failed. Only the first
  // end counts.
  void end(std::optional<std::string> error = std::nullopt);

  // What stops the producer when the page or the owner ends the stream (ends a child, closes a
  // watch). Runs once, on the thread that ends the stream; runs at once when the stream has
  // already ended.
  void on_cancel(std::function<void()> cancel);

 private:
  friend class StreamHub;
  StreamWriter(std::shared_ptr<detail::HubCore> core, std::shared_ptr<detail::StreamState> state);
  std::shared_ptr<detail::HubCore> core_;
  std::shared_ptr<detail::StreamState> state_;
};

class StreamHub {
 public:
  explicit StreamHub(std::size_t queue_bytes = kStreamQueueBytes);
  ~StreamHub();
  StreamHub(const StreamHub&) = delete;
  StreamHub& operator=(const StreamHub&) = delete;

  // Opens a stream with a new id: the prefix (empty unless set) and a number.
  StreamWriter open();
  // Opens a stream under an id chosen elsewhere (a stream of another process passed on here).
  // Fails when a stream with that id is open.
  Result<StreamWriter> open_as(const std::string& id);

  // What new ids begin with, so that another process's hub can hold them beside its own.
  void set_id_prefix(std::string prefix);
  // Told the id of every stream opened from now on, on the opening thread, before `open` returns.
  void set_on_open(std::function<void(const std::string&)> opened);

  // Opens a stream and runs `produce` on a thread of its own; the stream ends when `produce`
  // returns (if it has not ended before). The reply is the stream's id, or why no thread could
  // be started.
  Result<std::string> start(std::function<void(StreamWriter)> produce);
  // The same for a stream opened before (to register its id somewhere first).
  Result<std::string> start(StreamWriter writer, std::function<void(StreamWriter)> produce);

  // The page ends a stream: its queued events are dropped, its producer is cancelled, and its end
  // is delivered once. False when no open stream has that id.
  bool end(const std::string& id);

  // The owner is gone (the page reloaded, crashed or closed): every stream is cancelled and
  // forgotten, with nothing more delivered.
  void end_all();

  // The consumer's side. `wake` is called (from any thread) when something is ready and the
  // consumer has no wake pending; it is pending until `take` returns nothing, so the consumer
  // calls `take` until then. `take` hands out up to about `max_bytes` of events, taking turns
  // between streams.
  void set_wake(std::function<void()> wake);
  std::vector<StreamDelivery> take(std::size_t max_bytes);

  // Streams not yet ended and delivered.
  std::size_t count() const;
  // The most bytes any one stream has held waiting (for tests and figures).
  std::size_t queued_high_water() const;

 private:
  std::shared_ptr<detail::HubCore> core_;
};

// The page's form of a batch: [{"id":…,"events":[…]}, {"id":…,"events":[],"end":{"error":…}}].
std::string page_batch_text(const std::vector<StreamDelivery>& batch);

}  // namespace veltrane
