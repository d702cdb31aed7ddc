/*
 * Exercises the path of a command call: its JSON arguments are decoded against the table's
 * declaration, the handler runs on the command's lane, and a reply or an error text comes back.
 * Most tests move a small table into a Dispatcher and compare the reply's dump or error text
 * exactly. `call` blocks until the reply, so the tests about overlapping work use `dispatch` with
 * promises instead. Locals that handlers capture by reference are declared before the dispatcher,
 * whose destructor joins the lane threads, so they outlive every job.
 */
#include "commands/command_table.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>

#include "app/all_commands.h"
#include "commands/dispatcher.h"

namespace veltrane {
namespace {

// Builds a command with three required arguments and one optional one. Declaration order matters,
// because a call lacking several required keys is refused for the first of them. A non-null `runs`
// counts handler runs and must outlive the table that holds the handler.
CommandSpec sample_command(std::atomic<int>* runs = nullptr) {
  return {"create_project_entry",
          {{"root", ArgType::kString},
           {"name", ArgType::kString},
           {"directory", ArgType::kBoolean},
           {"extra", ArgType::kOptionalString}},
          Lane::kImmediate,
          [runs](const Args& args, const AppContext&) -> Result<Json> {
            if (runs) ++*runs;
            Json reply = Json::object();
            reply["root"] = args.str("root");
            reply["directory"] = args.boolean("directory");
            // An absent `extra` becomes JSON null instead of being left out, so the reply has the
            // same three keys whatever the caller sent.
            reply["extra"] =
                args.optional_str("extra") ? Json(*args.optional_str("extra")) : Json();
            return reply;
          }};
}

// The texts quote the offending value for numbers and strings, such as integer `5`, but name just
// the kind for null, sequences and maps. With `{}` all three required keys are missing and the
// reply mentions `root` alone.
TEST(DecodeArgs, RejectsWithTheDispatcherTexts) {
  struct Case {
    const char* args;
    const char* error;
  };
  const Case cases[] = {
      {R"({})", "command create_project_entry missing required key root"},
      {R"({"root":"/r","name":"n"})",
       "command create_project_entry missing required key directory"},
      {R"({"root":5,"name":"n","directory":true})",
       "invalid args `root` for command `create_project_entry`: invalid type: integer `5`, "
       "expected a string"},
      {R"({"root":"/r","name":"n","directory":"true"})",
       "invalid args `directory` for command `create_project_entry`: invalid type: string "
       "\"true\", expected a boolean"},
      {R"({"root":null,"name":"n","directory":true})",
       "invalid args `root` for command `create_project_entry`: invalid type: null, expected a "
       "string"},
      {R"({"root":"/r","name":1.5,"directory":true})",
       "invalid args `name` for command `create_project_entry`: invalid type: floating point "
       "`1.5`, expected a string"},
      {R"({"root":"/r","name":"n","directory":true,"extra":[1]})",
       "invalid args `extra` for command `create_project_entry`: invalid type: sequence, expected "
       "a string"},
      {R"({"root":{},"name":"n","directory":true})",
       "invalid args `root` for command `create_project_entry`: invalid type: map, expected a "
       "string"},
  };
  std::atomic<int> runs = 0;
  Dispatcher dispatcher(CommandTable{}, AppContext{});
  CommandTable table;
  table.add(sample_command(&runs));
  Dispatcher with_table(std::move(table), AppContext{});
  for (const auto& c : cases) {
    auto reply = with_table.call("create_project_entry", Json::parse(c.args));
    ASSERT_FALSE(reply.ok()) << c.args;
    EXPECT_EQ(reply.error(), c.error);
  }
  // `dispatch` returns with the decoding error before it builds the job, so the counter must still
  // be zero after all the cases.
  EXPECT_EQ(runs, 0) << "the handler never runs when decoding fails";
}

TEST(DecodeArgs, AcceptsAbsentOrNullOptionalsAndIgnoresUnknownKeys) {
  CommandTable table;
  table.add(sample_command());
  Dispatcher dispatcher(std::move(table), AppContext{});
  auto absent = dispatcher.call("create_project_entry",
                                Json::parse(R"({"root":"/r","name":"n","directory":false,"x":1})"));
  ASSERT_TRUE(absent.ok()) << absent.error();
  // The dump follows insertion order, not alphabetical order, and the undeclared key `x` leaves no
  // trace in it.
  EXPECT_EQ(absent->dump(), R"({"root":"/r","directory":false,"extra":null})");
  auto null_value =
      dispatcher.call("create_project_entry",
                      Json::parse(R"({"root":"/r","name":"n","directory":true,"extra":null})"));
  ASSERT_TRUE(null_value.ok());
  auto given =
      dispatcher.call("create_project_entry",
                      Json::parse(R"({"root":"/r","name":"n","directory":true,"extra":"e"})"));
  EXPECT_EQ(given->dump(), R"({"root":"/r","directory":true,"extra":"e"})");
}

// Object arguments reach the handler unchanged: nested nulls, non-ASCII text and key order (`b`
// before `a`) survive the round trip. An optional object that is absent or null reads as `{}`,
// whereas null for a required one is a type error.
TEST(DecodeArgs, TakesObjectsAsTheyAre) {
  CommandTable table;
  table.add({"send",
             {{"message", ArgType::kObject}, {"settings", ArgType::kOptionalObject}},
             Lane::kImmediate,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return Json::array({args.object("message"), args.object("settings")});
             }});
  Dispatcher dispatcher(std::move(table), AppContext{});
  struct Case {
    const char* args;
    const char* reply_or_error;
  };
  const Case cases[] = {
      {R"({"message":{"b":[1,{"c":null}],"a":"é"}})", R"([{"b":[1,{"c":null}],"a":"é"},{}])"},
      {R"({"message":{},"settings":null})", R"([{},{}])"},
      {R"({"message":{},"settings":{"x":["y"]}})", R"([{},{"x":["y"]}])"},
      {R"({})", "command send missing required key message"},
      {R"({"message":null})",
       "invalid args `message` for command `send`: invalid type: null, expected a map"},
      {R"({"message":[1]})",
       "invalid args `message` for command `send`: invalid type: sequence, expected a map"},
      {R"({"message":{},"settings":"x"})",
       "invalid args `settings` for command `send`: invalid type: string \"x\", expected a map"},
  };
  for (const auto& c : cases) {
    auto reply = dispatcher.call("send", Json::parse(c.args));
    // A reply converts to true on success, so one expected column serves both the dumped results
    // and the error texts.
    EXPECT_EQ(reply ? reply->dump() : reply.error(), c.reply_or_error) << c.args;
  }
}

// Lookup is case-sensitive and the refusal repeats the name as given. The empty name therefore
// yields two spaces in a row, between "Command" and "not".
TEST(Dispatcher, RefusesUnknownNamesExactly) {
  Dispatcher dispatcher(build_command_table(), AppContext{});
  for (const char* name : {"App_version", "APP_VERSION", "not_a_command", ""}) {
    auto reply = dispatcher.call(name, Json::object());
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), std::string("Command ") + name + " not found");
  }
  auto version = dispatcher.call("app_version", Json::object());
  ASSERT_TRUE(version.ok());
  // The dump of a JSON string includes its quotes, hence the escaped ones here.
  EXPECT_EQ(version->dump(), "\"1.0.0\"");
}

TEST(Dispatcher, SerialLaneKeepsArrivalOrderWhileConcurrentCallsOverlap) {
  std::vector<int> order;
  std::mutex order_mutex;
  std::atomic<int> in_flight = 0;
  std::atomic<int> most_in_flight = 0;
  CommandTable table;
  table.add({"serial",
             {{"n", ArgType::kString}},
             Lane::kWorkspace,
             [&](const Args& args, const AppContext&) -> Result<Json> {
               // Only the first job is slow. If the lane had a second thread, jobs 1 to 4 would
               // overtake job 0 and the recorded order would no longer start with 0.
               std::this_thread::sleep_for(
                   std::chrono::milliseconds(args.str("n") == "0" ? 30 : 0));
               std::lock_guard lock(order_mutex);
               order.push_back(std::stoi(args.str("n")));
               return Json(nullptr);
             }});
  table.add(
      {"concurrent", {}, Lane::kConcurrent, [&](const Args&, const AppContext&) -> Result<Json> {
         int now = ++in_flight;
         int seen = most_in_flight;
         // Raises the recorded maximum without a lock. A failed exchange reloads `seen`, so the
         // loop stops once another thread has stored a value at least as high as `now`.
         while (now > seen && !most_in_flight.compare_exchange_weak(seen, now)) {
         }
         // Keeps each call in flight long enough for the others to start beside it; with instant
         // handlers the maximum could stay at 1.
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
         --in_flight;
         return Json(nullptr);
       }});
  Dispatcher dispatcher(std::move(table), AppContext{});
  std::vector<std::future<void>> done;
  std::vector<std::shared_ptr<std::promise<void>>> promises;
  for (int i = 0; i < 5; ++i) {
    // A promise can only be moved, so the shared pointer keeps the completion copyable. It also
    // keeps the promise alive until the completion has run on a worker thread.
    auto p = std::make_shared<std::promise<void>>();
    done.push_back(p->get_future());
    dispatcher.dispatch("serial", Json{{"n", std::to_string(i)}},
                        [p](Result<Json>) { p->set_value(); });
  }
  for (int i = 0; i < 3; ++i) {
    auto p = std::make_shared<std::promise<void>>();
    done.push_back(p->get_future());
    dispatcher.dispatch("concurrent", Json::object(), [p](Result<Json>) { p->set_value(); });
  }
  // Each promise is set after its handler has returned, so once these waits finish `order` can be
  // read without its mutex.
  for (auto& f : done) f.wait();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_GE(most_in_flight, 2);
}

// Counts this process's threads: Linux keeps one entry per live thread in this directory.
std::size_t thread_count() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// Sends 60 calls to a lane of four threads and holds the handlers at a gate. With every running
// handler blocked, the thread count and the peak number of running calls can be checked without
// depending on timing.
TEST(Dispatcher, ManyAiCallsShareASmallPool) {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int in_flight = 0;
  int most_in_flight = 0;
  CommandTable table;
  table.add({"ai", {}, Lane::kConcurrent, [&](const Args&, const AppContext&) -> Result<Json> {
               // The mutex guards `open` and both counters. The wait below releases it, which lets
               // the other handlers enter and be counted while this one is blocked.
               std::unique_lock lock(mutex);
               most_in_flight = std::max(most_in_flight, ++in_flight);
               // The test's own thread and the blocked handlers wait on the same condition
               // variable, so waking just one could pick a handler and leave the test asleep.
               changed.notify_all();
               changed.wait(lock, [&] { return open; });
               --in_flight;
               return Json("done");
             }});
  Dispatcher dispatcher(std::move(table), AppContext{});
  // Taken before the first `dispatch`: a pool starts threads as jobs are posted, so none of the
  // lane's threads are in this figure yet.
  const std::size_t threads_before = thread_count();

  constexpr int kCalls = 60;
  std::vector<std::future<Result<Json>>> replies;
  for (int i = 0; i < kCalls; ++i) {
    auto reply = std::make_shared<std::promise<Result<Json>>>();
    replies.push_back(reply->get_future());
    dispatcher.dispatch("ai", Json::object(),
                        [reply](Result<Json> result) { reply->set_value(std::move(result)); });
  }
  {
    std::unique_lock lock(mutex);
    // Waits until four handlers are inside, which shows that the lane really grows to its limit.
    // The gate is still closed, so the thread count that follows is taken at full load.
    changed.wait(lock, [&] { return in_flight >= static_cast<int>(kConcurrentLaneThreads); });
  }
  EXPECT_LE(thread_count(), threads_before + kConcurrentLaneThreads);
  {
    std::lock_guard lock(mutex);
    // The gate stays open from here on, so the 56 calls still queued pass through without
    // blocking.
    open = true;
  }
  changed.notify_all();
  for (auto& reply : replies) {
    Result<Json> result = reply.get();
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(*result, "done");
  }
  // An exact match is possible because the wait above saw at least four calls in flight and the
  // pool never runs more than its limit.
  EXPECT_EQ(most_in_flight, static_cast<int>(kConcurrentLaneThreads));
}

// With the address space held to what the process already uses, no thread stack fits: the call
// is answered with the reason instead of ending the process.
TEST(Dispatcher, CallThatCannotGetAThreadIsAnsweredWithTheReason) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no address-space limit (setrlimit) to starve thread creation with";
#else
  // In this style the child process runs the test binary afresh instead of carrying on from a bare
  // fork. The lowered limit stays in that child and cannot affect other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto starve_and_call = [] {
    CommandTable table;
    table.add({"ai", {}, Lane::kConcurrent, [](const Args&, const AppContext&) -> Result<Json> {
                 return Json("ran");
               }});
    table.add({"save", {}, Lane::kWorkspace, [](const Args&, const AppContext&) -> Result<Json> {
                 return Json("ran");
               }});
    Dispatcher dispatcher(std::move(table), AppContext{});
    std::size_t pages = 0;
    // The first field of statm is the total size of the address space, counted in pages.
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t used = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    // Leaves 1 MiB of headroom: enough for small allocations, too little for a default thread
    // stack, which is usually 8 MiB on Linux.
    const rlimit limit{used + (1 << 20), used + (1 << 20)};
    // A separate exit code tells a failure to set the limit from a wrong reply, which exits with
    // 1.
    if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
    // The two commands use different lanes, and neither pool has a thread yet. That matters
    // because `post` fails only when a pool has no thread at all; otherwise the job would wait for
    // an existing one.
    for (const char* name : {"ai", "save"}) {
      auto reply = dispatcher.call(name, Json::object());
      const std::string expected =
          std::string("Cannot start ") + name + ": Resource temporarily unavailable (os error 11)";
      if (reply.ok() || reply.error() != expected) {
        std::cerr << (reply.ok() ? "answered" : reply.error()) << "\n";
        std::_Exit(1);
      }
    }
    // Ends the child at once, without running destructors or exit handlers under the starved
    // limit.
    std::_Exit(0);
  };
  EXPECT_EXIT(starve_and_call(), ::testing::ExitedWithCode(0), "");
#endif
}

// The prefix shows who caught the exception. `run_handler` answers "Internal error in"; had the
// exception reached the catch in `dispatch`, which also encloses immediate jobs, the text would
// start with "Cannot start".
TEST(Dispatcher, ThrowingHandlerBecomesAnErrorText) {
  CommandTable table;
  table.add({"boom", {}, Lane::kImmediate, [](const Args&, const AppContext&) -> Result<Json> {
               throw std::runtime_error("bad");
             }});
  Dispatcher dispatcher(std::move(table), AppContext{});
  auto reply = dispatcher.call("boom", Json::object());
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "Internal error in boom: bad");
}

}  // namespace
}  // namespace veltrane
