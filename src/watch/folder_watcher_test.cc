/*
 * Runs watch_folder against real folders and checks the events that come out of a stream hub.
 * Watching starts the watch on a second thread, waits for the ready event and clears it, so a
 * test's later changes fall under watches already in place. The tests then alter the folder and
 * poll: gather() moves deliveries from the hub into events_, which seen() searches. events_ is
 * touched by the test's thread alone.
 */
#include "watch/folder_watcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "base/test_folder.h"

namespace veltrane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A watcher of a fresh folder on a hub of its own, and what it reported.
class Watching {
 public:
  explicit Watching(WatchLimits limits = {}) {
    writer_.emplace(hub_.open());
    id_ = writer_->id();
    done_ = std::async(std::launch::async, [this, limits] {
      auto watched = watch_folder(dir_.str(), *writer_, limits);
      writer_->end(watched ? std::nullopt : std::optional<std::string>(watched.error()));
    });
    gather([&] { return !events_.empty(); });  // {"ready": true}: the watches are in place
    EXPECT_EQ(events_, (std::vector<Json>{Json{{"ready", true}}}));
    events_.clear();
  }
  // Ending the streams wakes the watch. Members then go in reverse order, and the future from
  // std::async blocks in its destructor until the task returns, so done_ must stay declared after
  // dir_, hub_ and writer_.
  ~Watching() { hub_.end_all(); }

  const testing::TestFolder& dir() const { return dir_; }
  StreamHub& hub() { return hub_; }
  std::future<void>& done() { return done_; }

  // Events until `until` holds or 5 s pass.
  void gather(const std::function<bool()>& until, std::chrono::milliseconds wait = 5s) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    // The condition is tried before the hub is asked, so events gathered earlier can satisfy it at
    // once.
    while (!until() && std::chrono::steady_clock::now() < deadline) {
      for (const auto& delivery : hub_.take(1 << 20)) {
        for (const auto& text : delivery.events) events_.push_back(Json::parse(text));
      }
      std::this_thread::sleep_for(10ms);
    }
  }
  bool reported(const std::string& relative) {
    gather([&] { return seen(relative); });
    return seen(relative);
  }
  bool seen(const std::string& relative) const {
    std::string path = dir_.str(relative);
    return std::any_of(events_.begin(), events_.end(), [&](const Json& event) {
      return event.contains("paths") &&
             std::find(event["paths"].begin(), event["paths"].end(), path) != event["paths"].end();
    });
  }
  std::vector<Json>& events() { return events_; }
  // What the watcher still reports within a second.
  void settle() {
    // A condition that never holds makes gather() run for the full second.
    gather([] { return false; }, 1s);
  }

 private:
  testing::TestFolder dir_;
  StreamHub hub_;
  std::optional<StreamWriter> writer_;
  std::string id_;
  std::future<void> done_;
  std::vector<Json> events_;
};

TEST(FolderWatcher, ReportsCreatedChangedDeletedAndRenamedFilesAtAnyDepth) {
  Watching watching;
  const auto& dir = watching.dir();
  dir.write("a.txt", "one");
  EXPECT_TRUE(watching.reported("a.txt"));
  fs::create_directories(dir.path() / "src" / "deep");
  dir.write("src/deep/b.py", "print(1)");  // in a folder made after the watch began
  EXPECT_TRUE(watching.reported("src/deep/b.py"));
  std::ofstream(dir.str("a.txt"), std::ios::app) << "two";
  fs::rename(dir.path() / "src/deep/b.py", dir.path() / "src/c.py");
  fs::remove(dir.path() / "a.txt");
  EXPECT_TRUE(watching.reported("src/deep/b.py"));
  EXPECT_TRUE(watching.reported("src/c.py"));
  // Earlier events name src/c.py too; without the clear they would satisfy the last expectation.
  watching.events().clear();
  std::ofstream(dir.str("src/c.py"), std::ios::app) << "\n";
  EXPECT_TRUE(watching.reported("src/c.py"));
}

TEST(FolderWatcher, LeavesOutIgnoredFoldersAndCoalescesABurst) {
  Watching watching;
  const auto& dir = watching.dir();
  fs::create_directories(dir.path() / "node_modules" / "pkg");
  dir.write("node_modules/pkg/index.js", "x");
  dir.write(".git/HEAD", "ref");
  // A checkout of 5,000 files: one or a few events, not thousands.
  fs::create_directories(dir.path() / "tree");
  const auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < 5000; ++i) dir.write("tree/f" + std::to_string(i) + ".txt", "x");
  // An event lists at most 500 paths, in sorted order. This name sorts before tree, so it is not
  // cut off even when it shares a burst with thousands of files.
  dir.write("last.txt", "x");
  // Used by the Windows bound: 10 s of writing allows 30 + 10000 / 250 = 70 events.
  const auto writing = std::chrono::steady_clock::now() - began;
  EXPECT_TRUE(watching.reported("last.txt"));
  watching.settle();
#ifdef _WIN32
  // Under Wine the 5,000 files take many seconds to write: a burst is closed at the latest after
  // `longest`, so a slow writer makes one event per such stretch.
  EXPECT_LE(watching.events().size(),
            30u + static_cast<std::size_t>(writing / WatchLimits{}.longest));
#else
  (void)writing;
  EXPECT_LE(watching.events().size(), 30u);
#endif
  for (const auto& event : watching.events()) {
    for (const auto& path : event["paths"]) {
      std::string text = path;
      EXPECT_EQ(text.find("node_modules"), std::string::npos) << text;
      EXPECT_EQ(text.find(".git"), std::string::npos) << text;
    }
  }
}

// The root takes one of the three watches and two subfolders the rest, so the other three each hit
// the limit, yet one overflow event is expected. after.txt lies in the root, whose watch still
// works.
TEST(FolderWatcher, SaysOnceWhenTheFolderHasMoreFoldersThanWatches) {
#ifdef _WIN32
  GTEST_SKIP() << "one ReadDirectoryChangesW watches the whole tree: there is no watch limit";
#endif
  WatchLimits limits;
  limits.max_watches = 3;
  Watching watching(limits);
  for (int i = 0; i < 5; ++i) fs::create_directories(watching.dir().path() / std::to_string(i));
  watching.dir().write("after.txt", "x");
  EXPECT_TRUE(watching.reported("after.txt"));
  watching.settle();
  auto overflows = std::count_if(watching.events().begin(), watching.events().end(),
                                 [](const Json& event) { return event.contains("overflow"); });
  EXPECT_EQ(overflows, 1);
}

// Nothing has changed, so the watch sits in a wait without a time limit, which the stream's end
// must break.
TEST(FolderWatcher, EndsWithItsOwner) {
  Watching watching;
  watching.hub().end_all();  // the page reloaded
  EXPECT_EQ(watching.done().wait_for(5s), std::future_status::ready);
}

}  // namespace
}  // namespace veltrane
