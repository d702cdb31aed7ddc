/*
 * Carries events from producer threads to a consumer through one queue per stream, with a single
 * mutex in HubCore over all of them. A push queues its text, lists the stream as ready and wakes
 * the consumer, which calls take until it returns nothing; taking frees room and releases waiting
 * producers. An ended stream stays in the map until take delivers its end, unless end_all forgets
 * it. Callbacks run with the lock released, because they may call back into the hub.
 */
#include "streams/stream_hub.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace veltrane {
namespace detail {

struct QueuedEvent {
  std::string text;
  std::string key;  // empty: never coalesced
};

// Guarded by HubCore::mutex, except `id`, which is set before a writer exists and then stays the
// same.
struct StreamState {
  std::string id;
  std::deque<QueuedEvent> queue;
  // The sum of the text sizes in `queue`; both change under the same lock.
  std::size_t queued_bytes = 0;
  bool open = true;          // events may still be pushed
  bool end_pending = false;  // the end waits to be delivered
  bool ready = false;        // listed in HubCore::ready
  std::optional<std::string> error;
  std::function<void()> cancel;
};

// Shared by the hub and its writers, so it lives on for a producer thread that is still running
// when the hub is destroyed.
struct HubCore {
  explicit HubCore(std::size_t limit) : queue_limit(limit) {}

  const std::size_t queue_limit;
  mutable std::mutex mutex;
  // One condition serves all streams, so it needs notify_all: a single notification could go to
  // another stream's producer.
  std::condition_variable space;  // a queue got shorter, or a stream ended
  std::map<std::string, std::shared_ptr<StreamState>> streams;
  std::deque<std::shared_ptr<StreamState>> ready;
  std::function<void()> wake;
  bool wake_pending = false;
  std::uint64_t next_id = 1;
  std::string id_prefix;
  std::function<void(const std::string&)> opened;
  std::size_t high_water = 0;

  // Lists the stream as having something for the consumer. Under the lock; the returned wake
  // (if any) is called after it is released.
  std::function<void()> mark_ready(const std::shared_ptr<StreamState>& state) {
    if (!state->ready) {
      state->ready = true;
      ready.push_back(state);
    }
    if (wake_pending || !wake) return {};
    wake_pending = true;
    return wake;
  }
};

}  // namespace detail

namespace {

using detail::HubCore;
using detail::StreamState;

std::string event_text(const Json& event) {
  // Events may carry invalid UTF-8; `replace` substitutes it where the default handler would
  // throw.
  return event.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void call(const std::function<void()>& f) {
  if (f) f();
}

bool queue_event(HubCore& core, const std::shared_ptr<StreamState>& state, std::string text,
                 const std::string& key) {
  std::function<void()> wake;
  {
    std::unique_lock lock(core.mutex);
    if (!state->open) return false;
    if (!key.empty()) {
      auto same =
          std::find_if(state->queue.begin(), state->queue.end(),
                       [&](const detail::QueuedEvent& queued) { return queued.key == key; });
      if (same != state->queue.end()) {
        // With 100 bytes queued, replacing a text of 10 with one of 14 leaves 104. This path does
        // not wait for room, so it can pass the limit. It needs no mark_ready because a stream
        // with queued events is listed already.
        state->queued_bytes = state->queued_bytes - same->text.size() + text.size();
        same->text = std::move(text);
        core.high_water = std::max(core.high_water, state->queued_bytes);
        return true;
      }
    }
    // An empty queue accepts an event of any size; otherwise one larger than the limit would wait
    // until the stream ended. With a limit of 1048576 and 1000000 bytes queued, 48576 more still
    // fit.
    core.space.wait(lock, [&] {
      return !state->open || state->queued_bytes == 0 ||
             state->queued_bytes + text.size() <= core.queue_limit;
    });
    if (!state->open) return false;
    state->queued_bytes += text.size();
    core.high_water = std::max(core.high_water, state->queued_bytes);
    state->queue.push_back({std::move(text), key});
    wake = core.mark_ready(state);
  }
  call(wake);
  return true;
}

}  // namespace

// ---- the producer's end ----------------------------------------------------------------------

StreamWriter::StreamWriter(std::shared_ptr<HubCore> core, std::shared_ptr<StreamState> state)
    : core_(std::move(core)), state_(std::move(state)) {}

const std::string& StreamWriter::id() const { return state_->id; }

bool StreamWriter::push(const Json& event) {
  return queue_event(*core_, state_, event_text(event), {});
}

bool StreamWriter::push_coalesced(const std::string& key, const Json& event) {
  return queue_event(*core_, state_, event_text(event), key);
}

bool StreamWriter::is_open() const {
  std::lock_guard lock(core_->mutex);
  return state_->open;
}

void StreamWriter::end(std::optional<std::string> error) {
  std::function<void()> wake;
  {
    std::lock_guard lock(core_->mutex);
    if (!state_->open) return;
    state_->open = false;
    state_->cancel = nullptr;
    // A stream its owner already forgot is not delivered again.
    if (core_->streams.count(state_->id) == 0) return;
    state_->end_pending = true;
    state_->error = std::move(error);
    wake = core_->mark_ready(state_);
  }
  core_->space.notify_all();
  call(wake);
}

void StreamWriter::on_cancel(std::function<void()> cancel) {
  {
    std::lock_guard lock(core_->mutex);
    if (state_->open) {
      state_->cancel = std::move(cancel);
      return;
    }
  }
  call(cancel);
}

// ---- the hub ---------------------------------------------------------------------------------

StreamHub::StreamHub(std::size_t queue_bytes) : core_(std::make_shared<HubCore>(queue_bytes)) {}

StreamHub::~StreamHub() {
  // Removed first, so that ending the streams hands out no further wake. Producer threads are not
  // joined; their next push returns false.
  set_wake(nullptr);
  end_all();
}

StreamWriter StreamHub::open() {
  auto state = std::make_shared<StreamState>();
  std::function<void(const std::string&)> opened;
  {
    std::lock_guard lock(core_->mutex);
    // With the prefix "w-" the first id is w-s1, without one s1.
    state->id = core_->id_prefix + "s" + std::to_string(core_->next_id++);
    core_->streams.emplace(state->id, state);
    opened = core_->opened;
  }
  if (opened) opened(state->id);
  return StreamWriter(core_, state);
}

Result<StreamWriter> StreamHub::open_as(const std::string& id) {
  auto state = std::make_shared<StreamState>();
  state->id = id;
  std::lock_guard lock(core_->mutex);
  // An ended stream holds its id until take delivers the end, so the id is refused until then.
  if (!core_->streams.emplace(id, state).second) return fail("A stream " + id + " is open already");
  return StreamWriter(core_, state);
}

void StreamHub::set_id_prefix(std::string prefix) {
  std::lock_guard lock(core_->mutex);
  core_->id_prefix = std::move(prefix);
}

void StreamHub::set_on_open(std::function<void(const std::string&)> opened) {
  std::lock_guard lock(core_->mutex);
  core_->opened = std::move(opened);
}

Result<std::string> StreamHub::start(std::function<void(StreamWriter)> produce) {
  return start(open(), std::move(produce));
}

Result<std::string> StreamHub::start(StreamWriter writer,
                                     std::function<void(StreamWriter)> produce) {
  std::string id = writer.id();
  try {
    // An exception leaving a detached thread would terminate the program, so it becomes the
    // stream's error instead.
    std::thread([writer, produce = std::move(produce)]() mutable {
      std::optional<std::string> failure;
      try {
        produce(writer);
      } catch (const std::exception& e) {
        failure = std::string("Internal error in a stream: ") + e.what();
      } catch (...) {
        failure = "Internal error in a stream";
      }
      writer.end(std::move(failure));
    }).detach();
  } catch (const std::system_error& e) {
    // The id may have been announced already, so the stream gets a delivered end instead of
    // vanishing.
    end(id);
    return fail(std::string("Cannot start a stream: ") + e.what());
  }
  return id;
}

bool StreamHub::end(const std::string& id) {
  std::function<void()> cancel;
  std::function<void()> wake;
  {
    std::lock_guard lock(core_->mutex);
    auto found = core_->streams.find(id);
    // A stream that its producer has ended counts as closed here, and what it still has queued is
    // delivered.
    if (found == core_->streams.end() || !found->second->open) return false;
    StreamState& state = *found->second;
    state.open = false;
    state.queue.clear();
    state.queued_bytes = 0;
    state.end_pending = true;
    state.error.reset();
    cancel = std::move(state.cancel);
    wake = core_->mark_ready(found->second);
  }
  core_->space.notify_all();
  call(cancel);
  call(wake);
  return true;
}

void StreamHub::end_all() {
  std::vector<std::function<void()>> cancels;
  {
    std::lock_guard lock(core_->mutex);
    // Writers can keep these states alive after the map is cleared, so each one is closed and
    // emptied as well.
    for (auto& [id, state] : core_->streams) {
      if (state->open && state->cancel) cancels.push_back(std::move(state->cancel));
      state->open = false;
      state->queue.clear();
      state->queued_bytes = 0;
      state->end_pending = false;
      state->ready = false;
    }
    core_->streams.clear();
    core_->ready.clear();
  }
  core_->space.notify_all();
  for (auto& cancel : cancels) call(cancel);
}

void StreamHub::set_wake(std::function<void()> wake) {
  bool must_wake = false;
  {
    std::lock_guard lock(core_->mutex);
    core_->wake = std::move(wake);
    core_->wake_pending = false;
    // Streams may have become ready before this consumer was set; without a wake now they would
    // sit until the next one is listed or pushed to.
    if (core_->wake && !core_->ready.empty()) {
      core_->wake_pending = true;
      must_wake = true;
    }
  }
  if (must_wake) core_->wake();
}

std::vector<StreamDelivery> StreamHub::take(std::size_t max_bytes) {
  std::vector<StreamDelivery> batch;
  std::size_t used = 0;
  {
    std::lock_guard lock(core_->mutex);
    // Counted once, so a stream put back at the end of the line is not visited twice in one batch.
    std::size_t turns = core_->ready.size();
    while (turns-- > 0 && used < max_bytes) {
      auto state = std::move(core_->ready.front());
      core_->ready.pop_front();
      StreamDelivery delivery{state->id, {}, false, std::nullopt};
      // The first event of a turn goes out whatever its size, so a large one cannot block its
      // stream, and a batch can pass the limit. With 100 allowed, two streams holding 60 each both
      // go, 120 in all; two events of 60 in one stream need two batches.
      while (!state->queue.empty() &&
             (delivery.events.empty() || used + state->queue.front().text.size() <= max_bytes)) {
        used += state->queue.front().text.size();
        state->queued_bytes -= state->queue.front().text.size();
        delivery.events.push_back(std::move(state->queue.front().text));
        state->queue.pop_front();
      }
      if (!state->queue.empty()) {
        core_->ready.push_back(state);  // its turn comes again after the others
      } else if (state->end_pending) {
        // The queue is empty here, so the end follows the last event. Erasing the stream below
        // frees its id, while the local pointer keeps the state for the rest of the turn.
        delivery.ended = true;
        delivery.error = std::move(state->error);
        state->end_pending = false;
        state->ready = false;
        core_->streams.erase(state->id);
      } else {
        state->ready = false;
      }
      batch.push_back(std::move(delivery));
    }
    // Clearing this after a batch with content would let a push between two takes wake a consumer
    // that is still taking.
    if (batch.empty()) core_->wake_pending = false;
  }
  core_->space.notify_all();
  return batch;
}

std::size_t StreamHub::count() const {
  std::lock_guard lock(core_->mutex);
  return core_->streams.size();
}

std::size_t StreamHub::queued_high_water() const {
  std::lock_guard lock(core_->mutex);
  return core_->high_water;
}

std::string page_batch_text(const std::vector<StreamDelivery>& batch) {
  std::string text = "[";
  for (const auto& delivery : batch) {
    if (text.size() > 1) text += ',';
    text += R"({"id":)";
    text += Json(delivery.id).dump();
    text += R"(,"events":[)";
    for (std::size_t i = 0; i < delivery.events.size(); ++i) {
      if (i > 0) text += ',';
      // Events are JSON texts already and go in as they are; dumping them again would turn objects
      // into strings.
      text += delivery.events[i];
    }
    text += ']';
    if (delivery.ended) {
      text += R"(,"end":{"error":)";
      // The error may hold an exception's text with invalid UTF-8, hence `replace`; null tells the
      // page that no error was given.
      text += delivery.error
                  ? Json(*delivery.error).dump(-1, ' ', false, Json::error_handler_t::replace)
                  : "null";
      text += '}';
    }
    text += '}';
  }
  text += ']';
  return text;
}

}  // namespace veltrane
