#include "debug/debug_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "base/child_process.h"
#include "base/test_folder.h"
#include "commands/dispatcher.h"
#include "debug/adapter_session.h"
#include "streams/stream_hub.h"

namespace veltrane {
namespace {

using namespace std::chrono_literals;
using testing::TestFolder;

// The processes below `root` that are still running (not zombies).
std::vector<pid_t> descendants(pid_t root) {
  std::map<pid_t, pid_t> parents;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string pid = entry.path().filename();
    if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    long parent = 0;
    char state = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) != 2) continue;
    if (state != 'Z' && state != 'X') parents[std::stoi(pid)] = static_cast<pid_t>(parent);
  }
  std::vector<pid_t> found;
  for (const auto& [pid, parent] : parents) {
    for (pid_t up = parent; up > 1; up = parents.count(up) ? parents[up] : 0) {
      if (up == root) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

bool wait_for_no_children() {
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!descendants(::getpid()).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  return descendants(::getpid()).empty();
}

// The debug commands with a hub whose events the test takes as the page would, and a small
// client of the protocol.
class Debugger {
 public:
  Debugger() : dispatcher_(table(), context()) {}
  ~Debugger() { hub_->end_all(); }

  Result<Json> call(const std::string& name, const Json& args) {
    return dispatcher_.call(name, args);
  }
  Result<Json> start(const std::string& adapter, const std::string& folder,
                     const Json& overrides = Json::object()) {
    auto reply =
        call("debug_start", {{"adapter", adapter}, {"folder", folder}, {"overrides", overrides}});
    if (reply) stream_ = (*reply)["stream"].get<std::string>();
    return reply;
  }
  // Sends a request and returns its sequence number.
  int request(const std::string& command, const Json& arguments = Json::object()) {
    int seq = ++seq_;
    auto sent = call(
        "debug_send",
        {{"stream", stream_},
         {"message",
          {{"seq", seq}, {"type", "request"}, {"command", command}, {"arguments", arguments}}}});
    EXPECT_TRUE(sent.ok()) << sent.error();
    return seq;
  }
  // The response to request `seq` once it came.
  Json response(int seq, std::chrono::milliseconds limit = 20s) {
    Json found;
    wait(
        [&] {
          for (const auto& message : messages()) {
            if (message.value("type", "") == "response" && message.value("request_seq", 0) == seq)
              found = message;
          }
          return !found.is_null();
        },
        limit);
    return found;
  }
  // Answers request `seq` and returns its body; fails the test when it did not succeed.
  Json body(int seq) {
    Json answer = response(seq);
    EXPECT_TRUE(answer.value("success", false)) << answer.dump();
    return answer.value("body", Json::object());
  }
  // The `count`th event named `name` (counted from 1).
  Json event(const std::string& name, int count = 1, std::chrono::milliseconds limit = 20s) {
    Json found;
    wait(
        [&] {
          int seen = 0;
          for (const auto& message : messages()) {
            if (message.value("type", "") == "event" && message.value("event", "") == name &&
                ++seen == count) {
              found = message;
              return true;
            }
          }
          return false;
        },
        limit);
    return found;
  }
  std::string output() {
    std::string text;
    for (const auto& message : messages()) {
      if (message.value("event", "") == "output") text += message["body"].value("output", "");
    }
    return text;
  }
  bool wait(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      if (!take()) std::this_thread::sleep_for(5ms);
    }
    return done();
  }
  bool take() {
    auto batch = hub_->take(1 << 20);
    for (const auto& delivery : batch) {
      for (const auto& text : delivery.events) events_.push_back(Json::parse(text));
      if (delivery.ended) ended_ = true;
    }
    return !batch.empty();
  }
  std::vector<Json> messages() const {
    std::vector<Json> found;
    for (const auto& event : events_) {
      if (event.contains("message")) found.push_back(event["message"]);
    }
    return found;
  }
  const std::vector<Json>& events() const { return events_; }
  bool ended() const { return ended_; }
  bool end() { return hub_->end(stream_); }

  // Stopped where expected: the top frame's line, and the frame's id.
  int top_frame(int thread, int line) {
    Json frames = body(request("stackTrace", {{"threadId", thread}}))["stackFrames"];
    EXPECT_FALSE(frames.empty());
    if (frames.empty()) return 0;
    EXPECT_EQ(frames[0].value("line", 0), line) << frames.dump();
    return frames[0].value("id", 0);
  }
  // The frame's local variables by name.
  std::map<std::string, std::string> locals(int frame) {
    Json scopes = body(request("scopes", {{"frameId", frame}}))["scopes"];
    std::map<std::string, std::string> values;
    if (scopes.empty()) return values;
    int reference = scopes[0].value("variablesReference", 0);
    // Kept in a variable: a loop over a member of a temporary would read it after its end.
    Json vars = body(request("variables", {{"variablesReference", reference}}));
    for (const auto& variable : vars["variables"]) {
      values[variable.value("name", "")] = variable.value("value", "");
    }
    return values;
  }

 private:
  CommandTable table() {
    CommandTable commands;
    register_debug_commands(commands);
    return commands;
  }
  AppContext context() {
    AppContext made;
    made.streams = hub_;
    return made;
  }
  std::shared_ptr<StreamHub> hub_ = std::make_shared<StreamHub>();
  Dispatcher dispatcher_;
  std::string stream_;
  int seq_ = 0;
  std::vector<Json> events_;
  bool ended_ = false;
};

Json initialize_arguments(const std::string& adapter) {
  return {{"clientID", "veltrane"},      {"adapterID", adapter},
          {"linesStartAt1", true},       {"columnsStartAt1", true},
          {"pathFormat", "path"},        {"supportsRunInTerminalRequest", false},
          {"supportsVariableType", true}};
}

TEST(DebugAdapters, KnowsTheInstalledAdaptersAndNamesThePackageOfAMissingOne) {
  TestFolder dir;
  Debugger debugger;
  auto listed = debugger.call("debug_adapters", Json::object());
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ((*listed)["adapters"].size(), 2u);
  for (const auto& adapter : (*listed)["adapters"]) {
    EXPECT_TRUE(adapter["found"].get<bool>()) << adapter.dump() << " (the install step brings it)";
  }
  EXPECT_EQ((*listed)["adapters"][0]["package"], "lldb-15");
  EXPECT_EQ((*listed)["adapters"][1]["command"][1], "-m");

  struct Case {
    const char* adapter;
    Json overrides;
    const char* error;
  };
  const Case cases[] = {
      {"lldb",
       {{"lldb", {"/no/such/lldb-vscode"}}},
       "No debugger for C, C++ and Rust found (/no/such/lldb-vscode): install the package "
       "lldb-15"},
      {"debugpy",
       {{"debugpy", {"no-such-python3", "-m", "debugpy.adapter"}}},
       "No debugger for Python found (no-such-python3 -m debugpy.adapter): install the package "
       "python3-debugpy"},
      {"gdb", Json::object(), "There is no debugger named \"gdb\""},
      {"lldb",
       {{"lldb", "lldb-vscode"}},
       "A debugger's command is a list of texts, for example {\"lldb\": [\"lldb-vscode-15\"]}"},
  };
  for (const auto& c : cases) {
    auto started = debugger.start(c.adapter, dir.str(), c.overrides);
    ASSERT_FALSE(started.ok()) << c.adapter;
    EXPECT_EQ(started.error(), c.error);
  }
  EXPECT_TRUE(descendants(::getpid()).empty());
}

TEST(DebugAdapters, AnAdapterThatStopsOnItsOwnIsSaidOnceAndLeavesNothingRunning) {
  TestFolder dir;
  Debugger debugger;
  auto started = debugger.start(
      "debugpy", dir.str(),
      {{"debugpy", {"sh", "-c", "sleep 30 & read line; echo 'adapter broke' >&2; exit 3"}}});
  ASSERT_TRUE(started.ok()) << started.error();
  debugger.request("initialize", initialize_arguments("debugpy"));
  ASSERT_TRUE(debugger.wait([&] { return debugger.ended(); }));
  int failures = 0;
  for (const auto& event : debugger.events()) {
    if (event.contains("failed")) {
      ++failures;
      EXPECT_EQ(event["failed"], "The debugger debugpy stopped (exit code 3): adapter broke");
    }
  }
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(wait_for_no_children());
  auto sent = debugger.call("debug_send", {{"stream", "gone"}, {"message", Json::object()}});
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), "The debugger has ended");
}

TEST(DebugAdapters, DebugpyStopsAtABreakpointShowsVariablesEvaluatesAndRunsToTheEnd) {
  TestFolder dir;
  dir.write("app.py", "x = 1\ny = x + 41\nprint('answer', y)\n");
  const std::string program = dir.str("app.py");
  Debugger debugger;
  auto started = debugger.start("debugpy", dir.str());
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_EQ((*started)["name"], "debugpy");

  debugger.body(debugger.request("initialize", initialize_arguments("debugpy")));
  int launch = debugger.request("launch", {{"program", program},
                                           {"cwd", dir.str()},
                                           {"console", "internalConsole"},
                                           {"justMyCode", true}});
  ASSERT_FALSE(debugger.event("initialized").is_null());
  Json set = debugger.body(debugger.request(
      "setBreakpoints", {{"source", {{"path", program}}}, {"breakpoints", {{{"line", 2}}}}}));
  EXPECT_TRUE(set["breakpoints"][0].value("verified", false)) << set.dump();
  debugger.body(debugger.request("configurationDone"));
  debugger.body(launch);

  Json stopped = debugger.event("stopped");
  ASSERT_FALSE(stopped.is_null());
  EXPECT_EQ(stopped["body"]["reason"], "breakpoint");
  int thread = stopped["body"].value("threadId", 0);
  int frame = debugger.top_frame(thread, 2);
  auto values = debugger.locals(frame);
  EXPECT_EQ(values["x"], "1");
  EXPECT_EQ(values.count("y"), 0u);
  Json evaluated = debugger.body(debugger.request(
      "evaluate", {{"expression", "x * 10"}, {"frameId", frame}, {"context", "repl"}}));
  EXPECT_EQ(evaluated["result"], "10");

  debugger.body(debugger.request("next", {{"threadId", thread}}));
  ASSERT_FALSE(debugger.event("stopped", 2).is_null());
  EXPECT_EQ(debugger.locals(debugger.top_frame(thread, 3))["y"], "42");

  debugger.body(debugger.request("continue", {{"threadId", thread}}));
  ASSERT_FALSE(debugger.event("terminated").is_null());
  EXPECT_NE(debugger.output().find("answer 42"), std::string::npos) << debugger.output();

  debugger.body(debugger.request("disconnect"));
  // The page ends the stream once the adapter has let the program go.
  EXPECT_TRUE(debugger.end());
  ASSERT_TRUE(debugger.wait([&] { return debugger.ended(); }));
  EXPECT_TRUE(wait_for_no_children());
}

TEST(DebugAdapters, DebugpyStopsWhereAnUncaughtExceptionWasRaised) {
  TestFolder dir;
  dir.write("fail.py", "def divide(a):\n    return 10 / a\n\n\ndivide(0)\n");
  Debugger debugger;
  ASSERT_TRUE(debugger.start("debugpy", dir.str()).ok());
  debugger.body(debugger.request("initialize", initialize_arguments("debugpy")));
  int launch =
      debugger.request("launch", {{"program", dir.str("fail.py")}, {"console", "internalConsole"}});
  ASSERT_FALSE(debugger.event("initialized").is_null());
  debugger.body(debugger.request("setExceptionBreakpoints", {{"filters", {"uncaught"}}}));
  debugger.body(debugger.request("configurationDone"));
  debugger.body(launch);
  Json stopped = debugger.event("stopped");
  ASSERT_FALSE(stopped.is_null());
  EXPECT_EQ(stopped["body"]["reason"], "exception");
  int thread = stopped["body"].value("threadId", 0);
  debugger.top_frame(thread, 2);
  Json info = debugger.body(debugger.request("exceptionInfo", {{"threadId", thread}}));
  EXPECT_NE(info.dump().find("ZeroDivisionError"), std::string::npos) << info.dump();
  // The page closes the session while the program is stopped: nothing is left running.
  EXPECT_TRUE(debugger.end());
  EXPECT_TRUE(wait_for_no_children());
}

TEST(DebugAdapters, LldbStopsAtAConditionalBreakpointStepsAndReportsTheExitCode) {
  TestFolder dir;
  dir.write("sum.c",
            "#include <stdio.h>\n"
            "int main(void) {\n"
            "  int total = 0;\n"
            "  for (int i = 1; i <= 3; i++) {\n"
            "    total += i;\n"
            "  }\n"
            "  printf(\"total %d\\n\", total);\n"
            "  return 7;\n"
            "}\n");
  ChildSpec gcc;
  gcc.program = "gcc";
  gcc.arguments = {"-g", "-O0", "-o", dir.str("sum"), dir.str("sum.c")};
  auto built = run_child(gcc);
  ASSERT_TRUE(built.ok() && built->exit_code == 0) << (built ? built->stderr_bytes : built.error());

  Debugger debugger;
  auto started = debugger.start("lldb", dir.str());
  ASSERT_TRUE(started.ok()) << started.error();
  debugger.body(debugger.request("initialize", initialize_arguments("lldb")));
  // A program that does not exist: the adapter says so and the session goes on.
  Json missing = debugger.response(
      debugger.request("launch", {{"program", dir.str("no-such-program")}, {"cwd", dir.str()}}));
  EXPECT_FALSE(missing.value("success", true)) << missing.dump();
  EXPECT_FALSE(missing.value("message", "").empty()) << missing.dump();
  debugger.end();
  ASSERT_TRUE(debugger.wait([&] { return debugger.ended(); }));
  EXPECT_TRUE(wait_for_no_children());

  Debugger second;
  ASSERT_TRUE(second.start("lldb", dir.str()).ok());
  second.body(second.request("initialize", initialize_arguments("lldb")));
  second.body(second.request("launch", {{"program", dir.str("sum")}, {"cwd", dir.str()}}));
  ASSERT_FALSE(second.event("initialized").is_null());
  Json set = second.body(second.request(
      "setBreakpoints", {{"source", {{"path", dir.str("sum.c")}}},
                         {"breakpoints", {{{"line", 5}, {"condition", "i == 2"}}}}}));
  EXPECT_TRUE(set["breakpoints"][0].value("verified", false)) << set.dump();
  second.body(second.request("configurationDone"));

  Json stopped = second.event("stopped");
  ASSERT_FALSE(stopped.is_null());
  int thread = stopped["body"].value("threadId", 0);
  auto values = second.locals(second.top_frame(thread, 5));
  EXPECT_EQ(values["i"], "2");
  EXPECT_EQ(values["total"], "1");
  second.body(second.request("next", {{"threadId", thread}}));
  ASSERT_FALSE(second.event("stopped", 2).is_null());
  EXPECT_EQ(second.locals(second.top_frame(thread, 4))["total"], "3");

  second.body(second.request("continue", {{"threadId", thread}}));
  Json exited = second.event("exited");
  ASSERT_FALSE(exited.is_null());
  EXPECT_EQ(exited["body"]["exitCode"], 7);
  EXPECT_TRUE(second.wait([&] { return second.output().find("total 6") != std::string::npos; }))
      << second.output();
  second.request("disconnect", {{"terminateDebuggee", true}});
  ASSERT_TRUE(second.wait([&] { return second.ended(); }));
  EXPECT_TRUE(wait_for_no_children());
}

}  // namespace
}  // namespace veltrane
