/*
 * Drives the debug commands as a page would, with real adapters, a shell script that fails on
 * purpose and a hand-written socket peer. `Debugger` calls the commands through a dispatcher,
 * takes the stream's events from the hub into a list and searches that list for the answers and
 * events a test waits for. Events move only while a test waits, since the same thread takes them.
 * The connection tests use `Listener` as the adapter's side. Leftover processes are found by
 * walking `/proc` for descendants of the test process, so the tests need Linux, debugpy, lldb's
 * adapter and gcc.
 */
#include "debug/debug_commands.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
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
#include "debug/adapter_channel.h"
#include "debug/adapter_session.h"
#include "lsp/message_framing.h"
#include "streams/stream_hub.h"

namespace veltrane {
namespace {

using namespace std::chrono_literals;
using testing::TestFolder;

// The processes below `root` that are still running (not zombies).
std::vector<pid_t> descendants(pid_t root) {
  // Maps each running process to its parent, then follows the parents up from every process. With
  // root 100, a child 120 and its child 130, the walk from 130 passes 120 and reaches 100, so
  // grandchildren count too.
  std::map<pid_t, pid_t> parents;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string pid = entry.path().filename();
    if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The command name in `stat` stands in parentheses and may itself hold spaces or `)`, so the
    // fields are read after the last one: `12 (a) b) S 1` gives state S and parent 1. A process
    // that ended meanwhile leaves an empty text and is skipped.
    auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    long parent = 0;
    char state = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) != 2) continue;
    if (state != 'Z' && state != 'X') parents[std::stoi(pid)] = static_cast<pid_t>(parent);
  }
  std::vector<pid_t> found;
  for (const auto& [pid, parent] : parents) {
    // Process 1 or a parent that is not in the map ends the walk. `count` comes first so that `[]`
    // adds no entry to the map being looped over.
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
  // Processes may take a moment to go after a stream ends, so this looks again every 20 ms for up
  // to 5 s. The last look decides, even when the deadline has passed.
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
  // Ends streams still open when a test leaves early at a failed `ASSERT`.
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
  // A child session over a connection to `host`:`port`.
  Result<Json> connect(const std::string& host, const Json& port, const std::string& folder) {
    // `port` is a `Json` so that a test can send one of the wrong type.
    auto reply = call("debug_start", {{"adapter", "debugpy"},
                                      {"folder", folder},
                                      {"connect", {{"host", host}, {"port", port}}}});
    if (reply) stream_ = (*reply)["stream"].get<std::string>();
    return reply;
  }
  // Sends a request and returns its sequence number.
  int request(const std::string& command, const Json& arguments = Json::object()) {
    // Numbers count up from 1. This returns without waiting for the answer, so a test can have a
    // request open while it sends others.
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
    // Looks through all messages kept so far, so an answer that came during an earlier wait is
    // found at once. Null means the limit passed.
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
          // Counted from the start of the session on every check, not from the last call: after
          // one step the new stop is `event("stopped", 2)`, and asking for 1 again would return
          // the old one.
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
    // Takes events until `done` holds. It sleeps only when the hub had nothing, and asks `done`
    // once more after the deadline so that the last batch counts.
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
    // Copies out the protocol's messages alone; the session's own `exited` and `failed` events are
    // left to `events()`.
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
    // `EXPECT` does not leave the function, so the empty list needs its own return before
    // `frames[0]` is read.
    if (frames.empty()) return 0;
    EXPECT_EQ(frames[0].value("line", 0), line) << frames.dump();
    return frames[0].value("id", 0);
  }
  // The frame's local variables by name.
  std::map<std::string, std::string> locals(int frame) {
    // Two requests are needed: `scopes` gives a reference for the frame's first scope, taken here
    // as the locals, and `variables` turns it into names and values.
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
  // Must stay above `dispatcher_`: members are initialised in this order, and `context()` copies
  // the hub while `dispatcher_` is being made.
  std::shared_ptr<StreamHub> hub_ = std::make_shared<StreamHub>();
  Dispatcher dispatcher_;
  std::string stream_;
  int seq_ = 0;
  std::vector<Json> events_;
  bool ended_ = false;
};

// `linesStartAt1` makes the line numbers in these tests count from 1, like an editor's.
// `supportsRunInTerminalRequest` is false because this client has no code to answer such a request
// from the adapter.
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
  // The list keeps the built-in order, lldb then debugpy. The package is set for an installed
  // adapter too.
  EXPECT_EQ((*listed)["adapters"][0]["package"], "lldb-15");
  EXPECT_EQ((*listed)["adapters"][1]["command"][1], "-m");

  struct Case {
    const char* adapter;
    Json overrides;
    const char* error;
  };
  // An override that cannot be found, for each known adapter; an id that is neither known nor
  // overridden; and a command given as a text instead of a list.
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
  // The shell leaves a `sleep` in the background, waits for one line of input, then writes to its
  // error output and exits with 3. The `sleep` would outlive it, so something of the process group
  // remains after the shell has gone.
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
  // The answer is read only after `configurationDone`: debugpy may hold it back until then, so
  // waiting here could use up the whole limit.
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
  // `-g` records lines and variables, and `-O0` keeps `total` and `i` in place so that each step
  // matches a source line.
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
  // This uses `response` because `body` would fail the test on a refusal, which is expected here.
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
  // The program's text may arrive after its exit event, so this waits for it. The total is 1 + 2 +
  // 3 = 6.
  EXPECT_TRUE(second.wait([&] { return second.output().find("total 6") != std::string::npos; }))
      << second.output();
  // `end` is not called: the stream is expected to end because the adapter exits after this
  // request.
  second.request("disconnect", {{"terminateDebuggee", true}});
  ASSERT_TRUE(second.wait([&] { return second.ended(); }));
  EXPECT_TRUE(wait_for_no_children());
}

}  // namespace

namespace {

// A listener on the loopback that a test accepts one connection on, as an adapter would.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one at `bind`; `getsockname` then tells which,
    // and tests running side by side do not collide.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), length), 0);
    // From here the system completes connections on its own and queues them. That lets a test
    // connect first and call `accept` afterwards on the same thread.
    EXPECT_EQ(::listen(fd_, 4), 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() {
    if (peer_ >= 0) ::close(peer_);
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }
  void close_listener() {
    ::close(fd_);
    fd_ = -1;
  }
  void accept() { peer_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); }
  void send(const std::string& bytes) {
    ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  void close_peer() {
    ::close(peer_);
    peer_ = -1;
  }
  // The next message the client sent, or null when the connection closed first.
  Json next_message() {
    while (true) {
      // The reader gives an error, nothing yet, or a whole body. More bytes are fed to it in the
      // middle case, so messages cut anywhere or sent together come out one by one; an error also
      // returns null.
      auto body = reader_.next();
      if (!body) return Json();
      if (*body) return Json::parse(**body);
      char chunk[4096];
      ssize_t got = ::recv(peer_, chunk, sizeof chunk, 0);
      if (got <= 0) return Json();
      reader_.feed(std::string_view(chunk, static_cast<std::size_t>(got)));
    }
  }
  // Whether the client closed the connection (everything it sent before is read).
  bool closed_by_client() {
    // Unread messages have to go first, or `recv` would return their bytes. 0 then means an
    // orderly close, while a reset gives -1.
    while (!next_message().is_null()) {
    }
    char one;
    return ::recv(peer_, &one, 1, 0) == 0;
  }

 private:
  int fd_ = -1;
  int peer_ = -1;
  int port_ = 0;
  lsp::MessageReader reader_;
};

std::string framed(const Json& message) { return lsp::frame_message(message.dump()); }

}  // namespace

TEST(DebugConnection, OnlyALoopbackListenerThatAnswersIsConnectedTo) {
  const std::pair<const char*, bool> hosts[] = {
      {"127.0.0.1", true},    {"127.1.2.3", true},    {"localhost", true},
      {"::1", true},          {"10.0.0.1", false},    {"127.0.0.1.example.com", false},
      {"127.0.0", false},     {"127.0.0.256", false}, {"", false},
      {"example.com", false},
  };
  for (const auto& [host, loopback] : hosts) {
    EXPECT_EQ(debug::is_loopback_host(host), loopback) << host;
  }

  TestFolder dir;
  // Listening and closing again yields a port that was free a moment ago, so the first case below
  // is refused by the system at once.
  Listener gone;
  const int free_port = gone.port();
  gone.close_listener();
  struct Case {
    std::string host;
    Json port;
    std::string error;
  };
  // The first case reaches the system; the others are turned away before a socket is made: by
  // address, by port range, and by a port that is text.
  const Case cases[] = {
      {"127.0.0.1", free_port,
       "Cannot connect to 127.0.0.1:" + std::to_string(free_port) +
           ": Connection refused (os error 111)"},
      {"192.168.1.20", 5678,
       "The debugger asked for a connection to 192.168.1.20:5678, which is not on this machine: "
       "only loopback addresses are connected to"},
      {"127.0.0.1", 70000, "The debugger named the port 70000"},
      {"127.0.0.1", "5678", "A connection to the debugger needs a host and a port"},
  };
  Debugger debugger;
  for (const auto& c : cases) {
    auto started = debugger.connect(c.host, c.port, dir.str());
    ASSERT_FALSE(started.ok()) << c.host;
    EXPECT_EQ(started.error(), c.error);
  }
}

TEST(DebugConnection, MessagesCrossTheConnectionWhateverTheReadSizesAndTheEndSaysDisconnect) {
  TestFolder dir;
  Listener adapter;
  Debugger debugger;
  auto started = debugger.connect("127.0.0.1", adapter.port(), dir.str());
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_EQ((*started)["name"], "debugpy");
  adapter.accept();
  int seq = debugger.request("initialize", initialize_arguments("debugpy"));
  Json request = adapter.next_message();
  EXPECT_EQ(request.value("command", ""), "initialize");
  EXPECT_EQ(request.value("seq", 0), seq);

  // One response cut inside its header and its body, then two events in one write.
  std::string response = framed({{"seq", 1},
                                 {"type", "response"},
                                 {"request_seq", seq},
                                 {"command", "initialize"},
                                 {"success", true},
                                 {"body", {{"supportsConfigurationDoneRequest", true}}}});
  // The cuts fall within the header's name, after the first digit of the length, between the last
  // `\r` and `\n` of the blank line, and 9 bytes before the body's end. They must rise, as each
  // piece runs from the previous cut.
  const std::size_t cuts[] = {5, 17, response.find("\r\n\r\n") + 3, response.size() - 9};
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    adapter.send(response.substr(from, cut - from));
    from = cut;
    std::this_thread::sleep_for(30ms);
  }
  // The last 9 bytes of the response travel with two whole events. The text holds characters of
  // several bytes, which shows that lengths are counted in bytes.
  adapter.send(
      response.substr(from) + framed({{"seq", 2}, {"type", "event"}, {"event", "initialized"}}) +
      framed(
          {{"seq", 3}, {"type", "event"}, {"event", "output"}, {"body", {{"output", "é ✓\n"}}}}));
  EXPECT_TRUE(debugger.body(seq).value("supportsConfigurationDoneRequest", false));
  EXPECT_FALSE(debugger.event("initialized").is_null());
  EXPECT_FALSE(debugger.event("output").is_null());
  EXPECT_EQ(debugger.output(), "é ✓\n");

  // The page's stream ends: the adapter is told to disconnect, then the connection closes.
  ASSERT_TRUE(debugger.end());
  Json bye = adapter.next_message();
  // The session writes this itself; the test's client never sent a `disconnect`.
  EXPECT_EQ(bye.value("command", ""), "disconnect");
  EXPECT_TRUE(bye["arguments"].value("terminateDebuggee", false));
  // Plays the adapter leaving after the goodbye; as the page ended the stream, no `failed` event
  // may follow.
  adapter.close_peer();
  ASSERT_TRUE(debugger.wait([&] { return debugger.ended(); }));
  for (const auto& event : debugger.events()) EXPECT_FALSE(event.contains("failed"));
}

TEST(DebugConnection, AnAdapterThatClosesTheConnectionOnItsOwnIsSaidOnce) {
  TestFolder dir;
  Listener adapter;
  Debugger debugger;
  ASSERT_TRUE(debugger.connect("127.0.0.1", adapter.port(), dir.str()).ok());
  adapter.accept();
  debugger.request("initialize", initialize_arguments("debugpy"));
  EXPECT_EQ(adapter.next_message().value("command", ""), "initialize");
  adapter.close_peer();
  ASSERT_TRUE(debugger.wait([&] { return debugger.ended(); }));
  std::vector<std::string> failures;
  for (const auto& event : debugger.events()) {
    if (event.contains("failed")) failures.push_back(event["failed"]);
  }
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "The debugger debugpy closed the connection 127.0.0.1:" +
                             std::to_string(adapter.port()));

  // A peer that sends what is not the protocol is said once too, and the connection is closed.
  Listener garbled;
  Debugger second;
  ASSERT_TRUE(second.connect("localhost", garbled.port(), dir.str()).ok());
  garbled.accept();
  // Framing and JSON are both valid here, two bytes holding an empty list, but a message has to be
  // an object.
  garbled.send("Content-Length: 2\r\n\r\n[]");
  ASSERT_TRUE(second.wait([&] { return second.ended(); }));
  EXPECT_EQ(second.events().back().value("failed", ""),
            "The debugger debugpy sent a message that cannot be read: a message that is not an "
            "object");
  EXPECT_TRUE(garbled.closed_by_client());
}
}  // namespace veltrane
