/*
 * Tests the language server commands through a dispatcher, against a scripted Python server and
 * against real clangd and pylsp. LanguageServers calls the commands and takes the stream's events
 * on the test's own thread, so events wait in the hub until wait() or take() is called. The tests
 * compare the collected events with the files the scripted server leaves in its folder, and read
 * /proc to see that processes are gone. One test runs the whole program instead and talks to it
 * over standard input.
 */
#include "lsp/lsp_commands.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "app/program_for_tests.h"
#include "base/test_folder.h"
#include "commands/dispatcher.h"
#include "lsp/fake_language_server.h"
#include "lsp/server_table.h"
#include "streams/stream_hub.h"

namespace veltrane {
namespace {

using namespace std::chrono_literals;
using testing::TestFolder;

// Whether a process with this pid is running (zombies waiting to be reaped do not count).
bool running(pid_t pid) {
  // Once the pid has been reaped the file is missing, the text stays empty, no ')' is found and
  // the answer is false.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The name in parentheses may itself hold spaces and parentheses, so the last ')' counts. In "42
  // (a) b) S 1" the state letter S stands two places after it.
  auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' &&
         text[close + 2] != 'X';
}

// Our children running `name` (the language servers this test started).
std::vector<pid_t> children_named(const std::string& name) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string pid = entry.path().filename();
    // /proc also lists entries such as "self" and "meminfo"; those of processes start with a
    // digit.
    if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto open = text.find('(');
    auto close = text.rfind(')');
    // A process may vanish between the listing and the read; its text is then empty and it is
    // skipped here.
    if (open == std::string::npos || close == std::string::npos) continue;
    long parent = 0;
    char state = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) != 2) continue;
    // The kernel cuts the name in stat to 15 characters, so a longer `name` would match nothing.
    if (parent == ::getpid() && text.substr(open + 1, close - open - 1) == name && state != 'Z') {
      found.push_back(std::stoi(pid));
    }
  }
  return found;
}

// Polls every 10 ms. `done` is asked once more after the loop, so a condition that comes true
// during the last sleep still counts; it is therefore called again after it has held and must go
// on holding.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  return done();
}

// A file that does not exist reads as empty text, which lets the tests wait for "pid" and "pids"
// to be filled.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// PATH set for the test's life.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& path) {
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv("PATH")) saved_ = old;
    ::setenv("PATH", path.c_str(), 1);
  }
  ~ScopedPath() { ::setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

// The commands with a hub whose events the test takes as the page would.
class LanguageServers {
 public:
  LanguageServers() : dispatcher_(table(), context()) {}
  // Runs also when a failed ASSERT leaves the test early, so the streams it started are still
  // ended.
  ~LanguageServers() { hub_->end_all(); }

  Result<Json> call(const std::string& name, const Json& args) {
    return dispatcher_.call(name, args);
  }
  // Starts a server; the stream's id is kept for send().
  Result<Json> start(const std::string& server, const std::string& folder,
                     const Json& overrides = Json::object(), const std::string& file = "") {
    Json args = {{"server", server}, {"folder", folder}, {"overrides", overrides}};
    if (!file.empty()) args["file"] = file;
    auto reply = call("lsp_start", args);
    // Set on success only: after a failed start, send() still addresses the stream started before,
    // or an empty id if there was none.
    if (reply) stream_ = (*reply)["stream"].get<std::string>();
    return reply;
  }
  Result<Json> send(const Json& message) {
    return call("lsp_send", {{"stream", stream_}, {"message", message}});
  }
  // ASSERT_TRUE returns from this function, not from the test: a refused message marks the test as
  // failed, but its caller goes on.
  void request(int id, const std::string& method, const Json& params) {
    auto sent = send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    ASSERT_TRUE(sent.ok()) << sent.error();
  }
  void notify(const std::string& method, const Json& params) {
    auto sent = send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    ASSERT_TRUE(sent.ok()) << sent.error();
  }
  bool end() { return hub_->end(stream_); }
  void end_all() { hub_->end_all(); }
  StreamHub& hub() { return *hub_; }

  // Takes events until `done` holds or `limit` has passed.
  bool wait(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // `done` is asked between batches, not between events, so several events may have been added
    // since it last said no. The sleep happens only when nothing came, which drains a backlog
    // without pauses.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      if (!take()) std::this_thread::sleep_for(5ms);
    }
    return done();
  }
  bool take() {
    auto batch = hub_->take(1 << 20);
    // Events are kept in the order of delivery and not dropped, so later checks can search the
    // whole history. `ended_` is not reset, and neither it nor the events tell one stream of this
    // hub from another.
    for (const auto& delivery : batch) {
      for (const auto& text : delivery.events) events_.push_back(Json::parse(text));
      if (delivery.ended) ended_ = true;
    }
    return !batch.empty();
  }
  // The first message answering request `id`, or null.
  Json response(int id) const {
    for (const auto& event : events_) {
      // Events such as "started" hold no message, so that is checked first. A notification has no
      // id; value() then gives null, which does not equal a number.
      if (event.contains("message") && event["message"].value("id", Json()) == id) {
        return event["message"];
      }
    }
    return nullptr;
  }
  const std::vector<Json>& events() const { return events_; }
  bool ended() const { return ended_; }
  std::string stream() const { return stream_; }

 private:
  CommandTable table() {
    CommandTable commands;
    register_lsp_commands(commands);
    return commands;
  }
  AppContext context() {
    AppContext made;
    made.streams = hub_;
    return made;
  }
  // Must stay declared before dispatcher_: members are initialised in this order, and context()
  // copies this pointer while dispatcher_ is being built.
  std::shared_ptr<StreamHub> hub_ = std::make_shared<StreamHub>();
  Dispatcher dispatcher_;
  std::string stream_;
  std::vector<Json> events_;
  bool ended_ = false;
};

Json initialize_params(const std::string& root) {
  return {{"processId", ::getpid()},
          {"rootUri", "file://" + root},
          {"capabilities", Json::object()},
          {"workspaceFolders", Json::array({{{"uri", "file://" + root}, {"name", "test"}}})}};
}

// ---- the table --------------------------------------------------------------------------------

TEST(LanguageServerTable, FindsServersOnPathAppliesOverridesAndNamesWhatIsMissing) {
  TestFolder bin;
  for (const char* name : {"clangd", "pyright-langserver", "my-gopls"}) {
    bin.write(name, "#!/bin/sh\n");
    std::filesystem::permissions(bin.str(name), std::filesystem::perms::owner_all);
  }
  // No execute permission is set on this one, so it must be listed as not found although its name
  // is on PATH.
  bin.write("rust-analyzer", "not executable");
  // PATH holds this folder alone, so servers installed on the machine cannot change the result.
  ScopedPath path(bin.str());
  LanguageServers servers;

  // "gopls" is in the table already, so its command is replaced in place. "zig" is not, so it is
  // added at the end with its id as name and language and without root markers.
  auto listed = servers.call("lsp_servers",
                             {{"overrides", {{"gopls", {"my-gopls", "serve"}}, {"zig", {"zls"}}}}});
  ASSERT_TRUE(listed.ok()) << listed.error();
  Json expected = Json::parse(R"([
    {"id":"clangd","name":"clangd","languages":["c","cpp"],"command":["clangd"],"found":true,
     "rootMarkers":["compile_commands.json","compile_flags.txt",".clangd"]},
    {"id":"pylsp","name":"pylsp","languages":["python"],
     "command":["pyright-langserver","--stdio"],"found":true,
     "rootMarkers":["pyproject.toml","setup.py","setup.cfg"]},
    {"id":"rust-analyzer","name":"rust-analyzer","languages":["rust"],"command":["rust-analyzer"],
     "found":false,"rootMarkers":["Cargo.toml"]},
    {"id":"gopls","name":"gopls","languages":["go"],"command":["my-gopls","serve"],"found":true,
     "rootMarkers":["go.mod"]},
    {"id":"zig","name":"zig","languages":["zig"],"command":["zls"],"found":false,"rootMarkers":[]}
  ])");
  // A program found is named where it was found.
  expected[0]["path"] = bin.str("clangd");
  expected[1]["path"] = bin.str("pyright-langserver");
  expected[3]["path"] = bin.str("my-gopls");
  // Compared as texts, so the order of servers and of keys counts too; "path", assigned after
  // parsing, stands last in its object.
  EXPECT_EQ((*listed)["servers"].dump(), expected.dump());

  struct Case {
    const char* server;
    Json overrides;
    const char* error;
  };
  // The first two rows override a server that `bin` does have with a program it lacks: the lookup
  // must fail rather than fall back to the default command. Errors name the language for servers
  // of the table and the id for one that only the overrides bring.
  const Case cases[] = {
      {"clangd",
       {{"clangd", {"/no/such/clangd"}}},
       "No language server for C++ found (/no/such/clangd)"},
      {"pylsp", {{"pylsp", {"pylsp"}}}, "No language server for Python found (pylsp)"},
      {"rust-analyzer", Json::object(), "No language server for Rust found (rust-analyzer)"},
      {"gopls", Json::object(), "No language server for Go found (gopls)"},
      {"zig", {{"zig", {"zls"}}}, "No language server for zig found (zls)"},
      {"cobol", Json::object(), "There is no language server named \"cobol\""},
      {"clangd",
       {{"clangd", Json::array()}},
       "A language server's command is a list of texts, for example {\"clangd\": [\"clangd\"]}"},
      {"clangd",
       {{"clangd", "clangd"}},
       "A language server's command is a list of texts, for example {\"clangd\": [\"clangd\"]}"},
  };
  for (const auto& c : cases) {
    // lsp_start looks up the server before it checks the folder, so these errors do not depend on
    // the folder given.
    auto started = servers.start(c.server, bin.str(), c.overrides);
    ASSERT_FALSE(started.ok()) << c.server;
    EXPECT_EQ(started.error(), c.error);
  }
  // clangd is found this time, so the start gets as far as the folder check.
  auto no_folder = servers.start("clangd", bin.str("missing"));
  ASSERT_FALSE(no_folder.ok());
  EXPECT_NE(no_folder.error().find("No such file or directory"), std::string::npos)
      << no_folder.error();
}

TEST(LanguageServerTable, AProgramThatCannotTellItsVersionIsNotFound) {
  // rustup puts a proxy for every component on PATH; one for a component that is not installed
  // answers everything with an error.
  const std::string rustup_stub =
      "#!/bin/sh\n"
      "echo \"error: Unknown binary 'rust-analyzer' in official toolchain "
      "'stable-x86_64-unknown-linux-gnu'.\" >&2\n"
      "exit 1\n";
  struct Case {
    const char* name;
    std::string script;
    bool found;
  };
  // In the last script exec turns the shell into sleep, so there is a single process to stop when
  // the lookup gives up on it.
  const Case cases[] = {
      {"rustup's proxy without the component", rustup_stub, false},
      {"an installed server", "#!/bin/sh\necho 'rust-analyzer 1.80.0'\n", true},
      {"a program that never answers", "#!/bin/sh\nexec sleep 30\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder bin;
    bin.write("rust-analyzer", c.script);
    std::filesystem::permissions(bin.str("rust-analyzer"), std::filesystem::perms::owner_all);
    // `bin` comes first so that its script hides an installed rust-analyzer; the system folders
    // are needed for sleep.
    ScopedPath path(bin.str() + ":/usr/bin:/bin");
    for (const auto& server : lsp::list_servers({})) {
      if (server.id != "rust-analyzer") continue;
      EXPECT_EQ(server.found, c.found);
      // A program that is on PATH but fails its check carries "missing"; one that is not on PATH
      // at all is listed without it, as the test above expects.
      EXPECT_EQ(to_json(server).contains("missing"), !c.found);
    }
    auto found = lsp::find_server("rust-analyzer", {});
    if (c.found) {
      EXPECT_TRUE(found.ok()) << found.error();
    } else {
      ASSERT_FALSE(found.ok());
      EXPECT_EQ(found.error(), "rust-analyzer is not installed for this toolchain");
    }
  }
}

TEST(LanguageServerTable, TheRootIsTheNearestFolderWithAMarker) {
  TestFolder dir;
  dir.write("project/compile_commands.json", "[]");
  dir.write("project/sub/deeper/a.cpp", "");
  dir.write("project/lib/.clangd", "");
  dir.write("project/lib/x/b.cpp", "");
  // A marker above `project`: rows that open `project` or a folder inside it must not climb up to
  // it.
  dir.write("compile_flags.txt", "");
  const std::vector<std::string> markers = {"compile_commands.json", "compile_flags.txt",
                                            ".clangd"};
  const std::string project = dir.str("project");
  struct Case {
    std::string folder, file, root;
  };
  // In the second row the search goes up from lib/x, which has no marker, to lib, which has
  // .clangd, and stops there although compile_commands.json lies one folder higher. The third row
  // names the same file relative to the opened folder. In the last row the file's folder does not
  // exist, and the opened folder is still the answer.
  const Case cases[] = {
      {project, project + "/sub/deeper/a.cpp", project},
      {project, project + "/lib/x/b.cpp", project + "/lib"},
      {project, "lib/x/b.cpp", project + "/lib"},
      {project, "", project},
      // Markers above the opened folder are not looked at.
      {dir.str("project/sub"), project + "/sub/deeper/a.cpp", dir.str("project/sub")},
      // A file outside the folder.
      {project + "/lib", project + "/sub/deeper/a.cpp", project + "/lib"},
      {dir.str(), dir.str("nothing/here.cpp"), dir.str()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lsp::find_root(c.folder, c.file, markers), c.root) << c.folder << " " << c.file;
  }
}

// ---- the process and its stream ---------------------------------------------------------------

TEST(LanguageServer, CarriesMessagesBothWaysAndRestartsAfterAStop) {
  TestFolder dir;
  LanguageServers servers;
  auto started = servers.start("fake", dir.str(), {{"fake", fake_language_server(dir, "echo")}});
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_EQ((*started)["server"], "fake");
  EXPECT_EQ((*started)["root"], dir.str());
  ASSERT_TRUE(servers.wait([&] { return !servers.events().empty(); }));
  EXPECT_EQ(servers.events()[0].dump(), R"({"started":{"generation":1}})");

  const Json params = {{"text", "ä€😀 \"quoted\"\r\n"}, {"big", std::string(300000, 'x')}};
  servers.request(1, "test/echo", params);
  ASSERT_TRUE(servers.wait([&] { return !servers.response(1).is_null(); }));
  EXPECT_EQ(servers.response(1)["result"], params);

  servers.notify("test/die", Json::object());
  ASSERT_TRUE(servers.wait([&] { return servers.events().back().contains("exited"); }));
  EXPECT_EQ(servers.events().back().dump(), R"({"exited":{"code":5,"restartInMs":500}})");
  // Sent while the server restarts: dropped, not refused.
  auto between = servers.send({{"jsonrpc", "2.0"}, {"method", "test/lost"}});
  ASSERT_TRUE(between.ok()) << between.error();
  EXPECT_EQ(between->dump(), "{}");

  ASSERT_TRUE(servers.wait([&] { return servers.events().back().contains("started"); }));
  EXPECT_EQ(servers.events().back().dump(), R"({"started":{"generation":2}})");
  servers.request(2, "test/echo", {{"n", 2}});
  ASSERT_TRUE(servers.wait([&] { return !servers.response(2).is_null(); }));
  // Both generations append to the same log, since they share the folder. "test/lost" is absent,
  // which shows that it was dropped and not kept for the second one.
  EXPECT_EQ(read_file(dir.str("log")), "test/echo\ntest/die\ntest/echo\n");
}

TEST(LanguageServer, GivesUpAfterTheThirdStop) {
  TestFolder dir;
  LanguageServers servers;
  ASSERT_TRUE(servers.start("fake", dir.str(), {{"fake", fake_language_server(dir, "crash")}}));
  // The waits before the restarts come to 500 + 1000 ms; the rest of the 20 seconds is room for
  // starting Python three times.
  ASSERT_TRUE(servers.wait([&] { return servers.ended(); }, 20s));
  std::vector<std::string> events;
  for (const auto& event : servers.events()) events.push_back(event.dump());
  // The third stop has no "exited" event of its own: "failed" takes its place and is the last
  // event.
  EXPECT_EQ(events,
            (std::vector<std::string>{
                R"({"started":{"generation":1}})",
                R"({"exited":{"code":3,"restartInMs":500}})",
                R"({"started":{"generation":2}})",
                R"({"exited":{"code":3,"restartInMs":1000}})",
                R"({"started":{"generation":3}})",
                R"({"failed":"The language server fake stopped 3 times and was not restarted"})",
            }));
  // The session left the registry when its run ended, so lsp_send finds nothing under this stream
  // id.
  auto after = servers.send({{"jsonrpc", "2.0"}, {"method", "x"}});
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(after.error(), "The language server has ended");
}

TEST(LanguageServer, AMalformedMessageEndsTheSessionWithItsReason) {
  TestFolder dir;
  LanguageServers servers;
  ASSERT_TRUE(servers.start("fake", dir.str(), {{"fake", fake_language_server(dir, "garbage")}}));
  ASSERT_TRUE(servers.wait([&] { return servers.ended(); }));
  // "started" and "failed" only: unlike an exit, a message that cannot be read leads to no
  // restart.
  ASSERT_EQ(servers.events().size(), 2u);
  ASSERT_TRUE(wait_until([&] { return !read_file(dir.str("pid")).empty(); }));
  EXPECT_EQ(servers.events()[1].dump(),
            R"({"failed":"The language server fake sent a message that cannot be read: )"
            R"(Content-Length is not a number: \"x\""})");
  pid_t pid = std::stoi(read_file(dir.str("pid")));
  // The fake server sleeps for 60 seconds after its bad header, longer than this wait, so it is
  // gone in time only if the session ended it.
  EXPECT_TRUE(wait_until([&] { return !running(pid); }));
}

TEST(LanguageServer, AFloodOfDiagnosticsKeepsOnlyTheNewestWaiting) {
  TestFolder dir;
  LanguageServers servers;
  const int count = 20000;  // ~2.5 MB of events: more than a stream may hold
  ASSERT_TRUE(servers.start("fake", dir.str(),
                            {{"fake", fake_language_server(dir, "flood", std::to_string(count))}}));
  // The page is busy: nothing is taken until the server has sent everything.
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(dir.str("flooded")); }, 30s));
  auto done = [&] {
    for (const auto& event : servers.events()) {
      if (event.contains("message") && event["message"].value("method", "") == "test/done") {
        return true;
      }
    }
    return false;
  };
  // The server sends "test/done" after the last diagnostics, so once it has been taken no version
  // is still to come.
  ASSERT_TRUE(servers.wait(done));
  std::vector<int> versions;
  for (const auto& event : servers.events()) {
    if (event.contains("message") &&
        event["message"].value("method", "") == "textDocument/publishDiagnostics") {
      versions.push_back(event["message"]["params"]["version"].get<int>());
    }
  }
  // What was still in the pipe when the page began to take (at most its 64 KiB) may come as
  // separate events; the rest waited as one.
  ASSERT_FALSE(versions.empty());
  // The limit is 2000 of the 20000. At more than 100 bytes a message, 64 KiB of pipe hold fewer
  // than 656, so the leftovers stay well below it.
  EXPECT_LT(versions.size(), static_cast<std::size_t>(count / 10));
  EXPECT_TRUE(std::is_sorted(versions.begin(), versions.end()));
  // Of the diagnostics that waited, the newest must survive: version 19999, as numbering starts at
  // 0.
  EXPECT_EQ(versions.back(), count - 1);
  // The mark also covers the time when nothing was taken, so it shows that waiting diagnostics
  // were replaced and did not pile up.
  EXPECT_LT(servers.hub().queued_high_water(), 4096u);
}

TEST(LanguageServer, AServerThatDoesNotReadRefusesMoreThanItsQueue) {
  TestFolder dir;
  LanguageServers servers;
  ASSERT_TRUE(servers.start("fake", dir.str(), {{"fake", fake_language_server(dir, "deaf")}}));
  // 5 << 20 is 5 MiB. One such message fits into the 8 MiB that the error names; two make 10 MiB,
  // and the little that the pipe itself takes does not close the gap.
  const Json big = {{"jsonrpc", "2.0"}, {"method", "x"}, {"params", std::string(5 << 20, 'x')}};
  auto first = servers.send(big);
  ASSERT_TRUE(first.ok()) << first.error();
  auto second = servers.send(big);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "The language server is not reading: 8 MiB of messages wait for it");
  ASSERT_TRUE(servers.wait([&] { return !read_file(dir.str("pid")).empty(); }));
  pid_t pid = std::stoi(read_file(dir.str("pid")));
  ASSERT_TRUE(servers.end());
  // This server sleeps for 300 seconds without reading, so neither a shutdown message nor the end
  // of its input would stop it within the wait.
  EXPECT_TRUE(wait_until([&] { return !running(pid); }));
}

// How a test ends the stream: as the page does, or as a reload does.
enum class Ending { kStreamEnd, kEndAll };

TEST(LanguageServer, EndingTheStreamLeavesNoProcess) {
  for (Ending ending : {Ending::kStreamEnd, Ending::kEndAll}) {
    // A server that shuts down when asked.
    {
      TestFolder dir;
      LanguageServers servers;
      ASSERT_TRUE(servers.start("fake", dir.str(), {{"fake", fake_language_server(dir, "echo")}}));
      // Waits until Python is up: ending the stream sooner could leave no pid to check and no
      // messages in the log.
      ASSERT_TRUE(servers.wait([&] { return !read_file(dir.str("pid")).empty(); }));
      pid_t pid = std::stoi(read_file(dir.str("pid")));
      // The cast gives both branches the type void, as ?: needs, since end() returns a value and
      // end_all() does not.
      ending == Ending::kStreamEnd ? (void)servers.end() : servers.end_all();
      EXPECT_TRUE(wait_until([&] { return !running(pid); }));
      // The fake server logs a method before it acts on it, so once the process is gone both lines
      // are in the file.
      EXPECT_EQ(read_file(dir.str("log")), "shutdown\nexit\n");
      EXPECT_EQ(servers.send({{"method", "x"}}).error(), "The language server has ended");
    }
    // One that ignores shutdown and SIGTERM and has a child.
    {
      TestFolder dir;
      LanguageServers servers;
      ASSERT_TRUE(
          servers.start("fake", dir.str(), {{"fake", fake_language_server(dir, "stubborn")}}));
      // "pids" is written after SIGTERM is ignored and the child has started, so both hold by the
      // time it has content.
      ASSERT_TRUE(wait_until([&] { return !read_file(dir.str("pids")).empty(); }));
      std::istringstream pids(read_file(dir.str("pids")));
      pid_t server = 0, child = 0;
      pids >> server >> child;
      ASSERT_TRUE(running(server) && running(child));
      ending == Ending::kStreamEnd ? (void)servers.end() : servers.end_all();
      // The child is checked too: stopping the server alone would leave its sleep running for up
      // to 300 seconds.
      EXPECT_TRUE(wait_until([&] { return !running(server) && !running(child); }));
    }
  }
}

TEST(LanguageServer, ThePageMayEndTheServerItself) {
  TestFolder dir;
  LanguageServers servers;
  ASSERT_TRUE(servers.start("fake", dir.str(), {{"fake", fake_language_server(dir, "echo")}}));
  servers.request(1, "shutdown", nullptr);
  servers.notify("exit", nullptr);
  ASSERT_TRUE(servers.wait([&] { return servers.ended(); }));
  // An exit that the page asked for is not a stop to recover from: the stream ends without
  // "exited", which would announce a restart, and without "failed".
  for (const auto& event : servers.events()) {
    EXPECT_FALSE(event.contains("exited") || event.contains("failed")) << event.dump();
  }
}

TEST(LanguageServer, RunsHeadlessWithMessagesOnStandardInput) {
  auto listed = testing::run_program({"--invoke", "lsp_servers"});
  ASSERT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(Json::parse(listed.out)["servers"][0]["id"], "clangd");

  // A script sends a request (after a line that is no command, and one to a stream that does not
  // exist) and keeps standard input open until the answer is printed; its end ends the server.
  TestFolder dir;
  Json args = {{"server", "fake"},
               {"folder", dir.str()},
               {"overrides", {{"fake", fake_language_server(dir, "echo")}}}};
  // dump() without an indent writes no line breaks, so each command stays on one line of input.
  // {1} becomes the array [1], which the echo returns as its result.
  auto send_line = [](const std::string& stream) {
    Json message = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "a"}, {"params", {1}}};
    return Json{{"invoke", "lsp_send"}, {"args", {{"stream", stream}, {"message", message}}}}
        .dump();
  };
  // The input is fixed before the program has named its stream, so it relies on the first stream
  // being "s1"; "s9" is the one that does not exist.
  const std::string input = "not a command\n" + send_line("s9") + "\n" + send_line("s1") + "\n";
  // In the script $0 is the program, $1 the arguments of lsp_start, $2 the input and $3 the output
  // file. After printing the input the loop looks for "result" in the output every 0.05 seconds,
  // at most 200 times or about 10 seconds, and holds the pipe open meanwhile. Closing it sooner
  // could end the server before it has answered.
  ChildSpec spec = shell_command_spec(
      "{ printf '%s' \"$2\"; i=0; while ! grep -q result \"$3\" && [ $i -lt 200 ]; do "
      "sleep 0.05; i=$((i+1)); done; } | \"$0\" --invoke lsp_start \"$1\" > \"$3\"");
  spec.arguments.insert(spec.arguments.end(),
                        {VELTRANE_EXECUTABLE, args.dump(), input, dir.str("out")});
  auto ran = run_child(spec);
  ASSERT_TRUE(ran.ok()) << ran.error();
  EXPECT_EQ(ran->exit_code, 0) << ran->stderr_bytes;
  std::istringstream out(read_file(dir.str("out")));
  std::vector<std::string> lines;
  for (std::string text; std::getline(out, text);) lines.push_back(text);
  // The command's reply comes first; the replies to the lines are printed as they are given,
  // among the stream's events.
  ASSERT_EQ(lines.size(), 5u) << read_file(dir.str("out"));
  // Sorting makes the rest independent of timing: "invoked" comes before "message" and "started",
  // and its "error" before its "reply". The line "not a command" adds no line to this output.
  std::sort(lines.begin() + 1, lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       R"({"stream":"s1","server":"fake","root":")" + dir.str() + R"("})",
                       R"({"invoked":"lsp_send","error":"The language server has ended"})",
                       R"({"invoked":"lsp_send","reply":{}})",
                       R"({"message":{"jsonrpc":"2.0","id":1,"result":[1]}})",
                       R"({"started":{"generation":1}})",
                   }));
  pid_t pid = std::stoi(read_file(dir.str("pid")));
  EXPECT_TRUE(wait_until([&] { return !running(pid); }));
  // The script sent only "a"; "shutdown" and "exit" came from the program when its input ended.
  EXPECT_EQ(read_file(dir.str("log")), "a\nshutdown\nexit\n");
}

// ---- real servers -----------------------------------------------------------------------------

TEST(LanguageServer, ClangdReportsAnUndefinedFunction) {
  TestFolder dir;
  const std::string file =
      dir.write("src/main.cpp", "int main() { return undefined_function(); }\n");
  // Gives clangd the flags for the file and also marks the root: the source lies in src, so the
  // search has to go up one folder to find it.
  dir.write("compile_commands.json",
            Json::array({{{"directory", dir.str()},
                          {"file", file},
                          {"arguments", {"c++", "-std=c++17", "-c", file}}}})
                .dump());
  LanguageServers servers;
  auto started = servers.start("clangd", dir.str(), Json::object(), file);
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_EQ((*started)["root"], dir.str());
  // The reply does not tell the pid, so the process is looked up by name among the children of
  // this test. There is no wait, so clangd must already be running under its own name when
  // lsp_start returns.
  std::vector<pid_t> clangd = children_named("clangd");
  ASSERT_EQ(clangd.size(), 1u);

  // The protocol fixes this order: "initialize", its answer, "initialized", and only then messages
  // about documents.
  servers.request(1, "initialize", initialize_params(dir.str()));
  ASSERT_TRUE(servers.wait([&] { return !servers.response(1).is_null(); }));
  EXPECT_TRUE(servers.response(1)["result"].contains("capabilities"));
  servers.notify("initialized", Json::object());
  const std::string uri = "file://" + file;
  servers.notify("textDocument/didOpen",
                 {{"textDocument",
                   {{"uri", uri},
                    {"languageId", "cpp"},
                    {"version", 1},
                    {"text", "int main() { return undefined_function(); }\n"}}}});
  // Stays null until diagnostics for this file arrive. An empty list is not null, so it ends the
  // wait and fails the check below; if several have come, the last one is kept.
  Json diagnostics;
  ASSERT_TRUE(servers.wait([&] {
    for (const auto& event : servers.events()) {
      if (event.contains("message") &&
          event["message"].value("method", "") == "textDocument/publishDiagnostics" &&
          event["message"]["params"]["uri"] == uri) {
        diagnostics = event["message"]["params"]["diagnostics"];
      }
    }
    return !diagnostics.is_null();
  }));
  ASSERT_FALSE(diagnostics.empty());
  EXPECT_NE(diagnostics[0]["message"].get<std::string>().find("undefined_function"),
            std::string::npos)
      << diagnostics.dump();

  ASSERT_TRUE(servers.end());
  EXPECT_TRUE(wait_until([&] { return !running(clangd[0]); }));
}

TEST(LanguageServer, PylspAnswersAHover) {
  TestFolder dir;
  const std::string text = "def greet():\n    \"\"\"Say hello to the reader.\"\"\"\n\n\ngreet()\n";
  const std::string file = dir.write("app.py", text);
  LanguageServers servers;
  auto started = servers.start("pylsp", dir.str(), Json::object(), file);
  ASSERT_TRUE(started.ok()) << started.error();
  servers.request(1, "initialize", initialize_params(dir.str()));
  // On failure all events are printed, so an exit or a failed start shows up in the test's output.
  ASSERT_TRUE(servers.wait([&] { return !servers.response(1).is_null(); }, 20s))
      << Json(servers.events()).dump();
  servers.notify("initialized", Json::object());
  servers.notify(
      "textDocument/didOpen",
      {{"textDocument",
        {{"uri", "file://" + file}, {"languageId", "python"}, {"version", 1}, {"text", text}}}});
  servers.request(2, "textDocument/hover",
                  {{"textDocument", {{"uri", "file://" + file}}},
                   {"position", {{"line", 4}, {"character", 1}}}});
  ASSERT_TRUE(servers.wait([&] { return !servers.response(2).is_null(); }, 20s));
  // The protocol lets hover contents be a text, an object or a list, so the docstring is searched
  // for in the whole result and not in one field.
  EXPECT_NE(servers.response(2)["result"].dump().find("Say hello to the reader."),
            std::string::npos)
      << servers.response(2).dump();
}

}  // namespace
}  // namespace veltrane
