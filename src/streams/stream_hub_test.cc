#include "streams/stream_hub.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#endif
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "base/test_folder.h"

namespace veltrane {
namespace {

using namespace std::chrono_literals;

// Everything delivered, per stream: its events parsed, and how it ended.
struct Received {
  std::map<std::string, std::vector<Json>> events;
  std::map<std::string, int> ends;
  std::map<std::string, std::optional<std::string>> errors;

  void add(const std::vector<StreamDelivery>& batch) {
    for (const auto& delivery : batch) {
      for (const auto& text : delivery.events) {
        events[delivery.id].push_back(Json::parse(text));
      }
      if (delivery.ended) {
        ++ends[delivery.id];
        errors[delivery.id] = delivery.error;
      }
    }
  }
};

// Takes batches until no stream is left or the time is up.
Received drain(StreamHub& hub, std::size_t batch_bytes = 4096,
               std::chrono::milliseconds pause = 0ms) {
  Received received;
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while ((hub.count() > 0) && std::chrono::steady_clock::now() < deadline) {
    auto batch = hub.take(batch_bytes);
    if (batch.empty()) {
      std::this_thread::sleep_for(1ms);
      continue;
    }
    received.add(batch);
    if (pause > 0ms) std::this_thread::sleep_for(pause);
  }
  return received;
}

TEST(StreamHub, KeepsOrderWithinEachStreamUnderConcurrentProducers) {
  StreamHub hub(8 * 1024);  // small queues: the producers wait often
  constexpr int kEvents = 20000;
  // Two streams with a producer each, and one stream written by two producers at once.
  auto counting = [](StreamWriter out) {
    for (int n = 0; n < kEvents; ++n) ASSERT_TRUE(out.push(Json{{"n", n}}));
  };
  auto first = hub.start(counting);
  auto second = hub.start(counting);
  StreamWriter shared = hub.open();
  std::vector<std::thread> writers;
  for (int producer = 0; producer < 2; ++producer) {
    writers.emplace_back([shared, producer]() mutable {
      for (int n = 0; n < kEvents; ++n) shared.push(Json{{"p", producer}, {"n", n}});
    });
  }
  std::thread closer([&] {
    for (auto& writer : writers) writer.join();
    shared.end();
  });
  Received received = drain(hub);
  closer.join();

  ASSERT_TRUE(first && second);
  for (const auto& id : {*first, *second}) {
    ASSERT_EQ(received.events[id].size(), static_cast<std::size_t>(kEvents)) << id;
    for (int n = 0; n < kEvents; ++n) ASSERT_EQ(received.events[id][n]["n"], n) << id;
    EXPECT_EQ(received.ends[id], 1);
    EXPECT_EQ(received.errors[id], std::nullopt);
  }
  int next[2] = {0, 0};
  for (const auto& event : received.events[shared.id()]) {
    int producer = event["p"];
    ASSERT_EQ(event["n"], next[producer]++);
  }
  EXPECT_EQ(next[0], kEvents);
  EXPECT_EQ(next[1], kEvents);
  EXPECT_EQ(received.ends[shared.id()], 1);
}

long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

TEST(StreamHub, HoldsASlowConsumersProducerBackWithinTheQueueBound) {
  // A producer of 1 GB against a consumer that reads 256 KiB a millisecond: the producer waits,
  // and the queue never holds more than its bound (1 MiB) plus one event.
  StreamHub hub;
  constexpr std::size_t kChunk = 64 * 1024;
  constexpr std::size_t kTotal = std::size_t(1) << 30;
  auto id = hub.start([](StreamWriter out) {
    const std::string chunk(kChunk, 'y');
    for (std::size_t sent = 0; sent < kTotal; sent += kChunk) {
      if (!out.push(chunk)) return;
    }
  });
  ASSERT_TRUE(id);
  const long baseline = resident_kib();
  long peak = baseline;
  std::size_t bytes = 0;
  int ends = 0;
  auto deadline = std::chrono::steady_clock::now() + 120s;
  while (ends == 0 && std::chrono::steady_clock::now() < deadline) {
    for (const auto& delivery : hub.take(256 * 1024)) {
      for (const auto& text : delivery.events) bytes += text.size() - 2;  // without the quotes
      ends += delivery.ended ? 1 : 0;
    }
    peak = std::max(peak, resident_kib());
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(bytes, kTotal);
  EXPECT_EQ(ends, 1);
  EXPECT_LE(hub.queued_high_water(), kStreamQueueBytes + kChunk + 2);
  EXPECT_LT(peak - baseline, 64 * 1024)
      << "resident memory grew by " << (peak - baseline) << " KiB";
}

TEST(StreamHub, CoalescesQueuedEventsWithTheSameKeyInTheirPlace) {
  StreamHub hub;
  StreamWriter out = hub.open();
  out.push("first");
  for (int n = 0; n <= 1000; ++n) out.push_coalesced("progress", Json{{"done", n}});
  out.push("between");
  out.push_coalesced("a.txt", "changed");
  out.push_coalesced("b.txt", "changed");
  out.push_coalesced("a.txt", "deleted");
  out.push_coalesced("", "no key: 1");
  out.push_coalesced("", "no key: 2");
  out.end();
  Received received = drain(hub);
  std::vector<Json> expected = {"first",   Json{{"done", 1000}}, "between",  "deleted",
                                "changed", "no key: 1",          "no key: 2"};
  EXPECT_EQ(received.events[out.id()], expected);

  // Once an event was delivered, the same key queues anew.
  StreamWriter later = hub.open();
  later.push_coalesced("progress", 1);
  Received before = {};
  before.add(hub.take(4096));
  later.push_coalesced("progress", 2);
  later.end();
  Received after = drain(hub);
  EXPECT_EQ(before.events[later.id()], std::vector<Json>{1});
  EXPECT_EQ(after.events[later.id()], std::vector<Json>{2});
}

TEST(StreamHub, EndsOnceWhicheverSideEndsIt) {
  StreamHub hub;
  // The producer ends it, with an error: its events come first, then the end.
  StreamWriter failing = hub.open();
  failing.push(1);
  failing.end("Cannot read the file");
  failing.end();
  EXPECT_FALSE(failing.push(2));
  // The page ends it: queued events are dropped and the producer is cancelled once.
  StreamWriter ended = hub.open();
  int cancels = 0;
  ended.on_cancel([&] { ++cancels; });
  ended.push("dropped");
  EXPECT_TRUE(hub.end(ended.id()));
  EXPECT_FALSE(hub.end(ended.id()));
  EXPECT_FALSE(hub.end("s999"));
  EXPECT_FALSE(ended.push("after"));
  ended.end();
  int late_cancels = 0;
  ended.on_cancel([&] { ++late_cancels; });  // a producer that sets it up too late stops at once

  Received received = drain(hub);
  EXPECT_EQ(received.events[failing.id()], std::vector<Json>{1});
  EXPECT_EQ(received.errors[failing.id()], "Cannot read the file");
  EXPECT_TRUE(received.events[ended.id()].empty());
  EXPECT_EQ(received.errors[ended.id()], std::nullopt);
  EXPECT_EQ(received.ends[failing.id()], 1);
  EXPECT_EQ(received.ends[ended.id()], 1);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(late_cancels, 1);

  // A producer that throws ends its stream with an error instead of the program.
  auto thrower = hub.start([](StreamWriter out) {
    out.push(1);
    throw std::runtime_error("broken");
  });
  ASSERT_TRUE(thrower);
  Received thrown = drain(hub);
  EXPECT_EQ(thrown.errors[*thrower], "Internal error in a stream: broken");
}

TEST(StreamHub, WakesTheConsumerOnceUntilItHasTakenEverything) {
  StreamHub hub;
  std::atomic<int> wakes = 0;
  hub.set_wake([&] { ++wakes; });
  StreamWriter out = hub.open();
  out.push(1);
  out.push(2);
  EXPECT_EQ(wakes, 1);
  EXPECT_FALSE(hub.take(1).empty());  // one event: 1
  out.push(3);
  EXPECT_EQ(wakes, 1);  // still pending: the consumer has not seen an empty take yet
  EXPECT_FALSE(hub.take(4096).empty());
  EXPECT_TRUE(hub.take(4096).empty());
  out.push(4);
  EXPECT_EQ(wakes, 2);
}

#ifndef _WIN32
// A producer that owns what the page's end must take away: a child process group and an
// inotify watch (Linux resources; the hub itself is the same on every system).
struct OwnedResources {
  pid_t child = -1;
  int watch = -1;
  std::promise<void> finished;
};

TEST(StreamHub, EndingTheOwnerEndsChildrenAndWatches) {
  testing::TestFolder dir;
  StreamHub hub;
  auto owned = std::make_shared<OwnedResources>();
  auto started = std::make_shared<std::promise<void>>();
  std::string folder = dir.str();
  auto id = hub.start([owned, started, folder](StreamWriter out) {
    pid_t child = ::fork();
    if (child == 0) {
      ::setpgid(0, 0);
      ::execlp("sleep", "sleep", "100", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::setpgid(child, child);
    owned->child = child;
    owned->watch = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(owned->watch, folder.c_str(), IN_CREATE);
    int stop = ::eventfd(0, EFD_CLOEXEC);
    out.on_cancel([child, stop] {
      ::kill(-child, SIGKILL);
      std::uint64_t one = 1;
      (void)::write(stop, &one, sizeof one);
    });
    started->set_value();
    pollfd waits[2] = {{owned->watch, POLLIN, 0}, {stop, POLLIN, 0}};
    while (out.is_open()) {
      if (::poll(waits, 2, 1000) > 0 && (waits[1].revents & POLLIN)) break;
    }
    ::waitpid(child, nullptr, 0);
    ::close(owned->watch);
    ::close(stop);
    owned->finished.set_value();
  });
  ASSERT_TRUE(id);
  started->get_future().wait();
  ASSERT_EQ(::kill(owned->child, 0), 0);

  hub.end_all();  // the page reloaded
  ASSERT_EQ(owned->finished.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(::kill(owned->child, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_EQ(::fcntl(owned->watch, F_GETFD), -1);
  EXPECT_EQ(hub.count(), 0u);
  EXPECT_TRUE(hub.take(4096).empty());  // nothing of the old page is delivered
}
#endif

TEST(StreamHub, WritesThePagesBatchForm) {
  std::vector<StreamDelivery> batch = {
      {"s1", {"1", R"({"a":"b"})"}, false, std::nullopt},
      {"s2", {}, true, std::nullopt},
      {"s3", {"2"}, true, std::string("No such file or directory (os error 2)")},
  };
  EXPECT_EQ(
      page_batch_text(batch),
      R"([{"id":"s1","events":[1,{"a":"b"}]},{"id":"s2","events":[],"end":{"error":null}},)"
      R"x({"id":"s3","events":[2],"end":{"error":"No such file or directory (os error 2)"}}])x");
  EXPECT_EQ(page_batch_text({}), "[]");
}

}  // namespace
}  // namespace veltrane
