/*
 * Drives the terminal commands through a Dispatcher, as the page would, and calls
 * PtySession::start directly where its own error matters. The `Terminal` helper starts a stream,
 * and its `wait` takes events from the hub, decodes output into `screen_` and notes the pid, the
 * exit code and the end. Output is gathered only while `wait` runs, so a test types first, then
 * waits for a text or the end, then checks. The POSIX tests run real shells and look for their
 * processes in /proc; Windows has one test, for the refusal.
 */
#include "terminal/terminal_commands.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#endif

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "base/test_folder.h"
#include "commands/dispatcher.h"
#include "streams/stream_hub.h"
#include "terminal/pty_session.h"

namespace veltrane {
namespace {

using namespace std::chrono_literals;

// Each digit adds six bits and a byte is taken as soon as eight are there. "TWE=" gives 'M' after
// W with 4 bits left, then 'a' after E with 2 left, which are dropped.
std::string base64_decode(const std::string& text) {
  static const std::string digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned group = 0;
  int bits = 0;
  for (char c : text) {
    auto value = digits.find(c);
    if (value == std::string::npos) continue;  // padding
    group = (group << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  return bytes;
}

#ifndef _WIN32
// Processes whose session is `session`.
std::vector<pid_t> session_members(pid_t session) {
  std::vector<pid_t> members;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0, group = 0, sid = 0;
    // An ended process that nobody has reaped keeps its entry in state Z; counting it would make a
    // session look alive after its processes have ended.
    if (std::sscanf(text.c_str() + close + 1, " %c %ld %ld %ld", &state, &parent, &group, &sid) ==
            4 &&
        sid == session && state != 'Z') {
      members.push_back(std::stoi(name));
    }
  }
  return members;
}

#endif

// A home folder without start-up files for the shells of a test: the user's own (a slow
// `pyenv init`, a prompt that asks for something) would make the tests wait on them, and a shell
// killed while it runs them may leave their locks behind.
class QuietHome {
 public:
  // HOME belongs to the whole test process, and shells started while this object lives inherit it.
  // Several may be alive in one test: they are destroyed in reverse order, each putting back the
  // value it saved.
  QuietHome() {
    if (const char* home = std::getenv("HOME")) saved_ = home;
    ::setenv("HOME", dir_.str().c_str(), 1);
  }
  ~QuietHome() {
    if (saved_) ::setenv("HOME", saved_->c_str(), 1);
  }

 private:
  testing::TestFolder dir_;
  std::optional<std::string> saved_;
};

// A terminal run through the commands, its output gathered as the page would gather it.
class Terminal {
 public:
  explicit Terminal(std::optional<std::string> root = std::nullopt, int columns = 100,
                    int rows = 30)
      : dispatcher_(table(), context()) {
    Json args = {{"columns", std::to_string(columns)}, {"rows", std::to_string(rows)}};
    if (root) args["root"] = *root;
    auto started = dispatcher_.call("terminal_start", args);
    // The reply is the stream's id, which the write and resize commands take as the terminal's id.
    if (started) id_ = started->get<std::string>();
    start_error_ = started ? "" : started.error();
  }
  // A terminal running one program (`terminal_run_start`).
  Terminal(const Json& run, const std::string& root) : dispatcher_(table(), context()) {
    auto started = dispatcher_.call(
        "terminal_run_start", {{"root", root}, {"columns", "80"}, {"rows", "24"}, {"run", run}});
    if (started) id_ = started->get<std::string>();
    start_error_ = started ? "" : started.error();
  }
  ~Terminal() { hub_->end_all(); }

  const std::string& id() const { return id_; }
  const std::string& start_error() const { return start_error_; }
  const std::string& screen() const { return screen_; }
  std::optional<int> exit_code() const { return exit_code_; }
  std::optional<long long> pid() const { return pid_; }
  bool ended() const { return ended_; }

  Result<Json> call(const std::string& name, Json args) {
    args["id"] = id_;
    return dispatcher_.call(name, args);
  }
  bool close() { return hub_->end(id_); }
  // A failed ASSERT returns from this function only; the test itself goes on to its next line.
  void type(const std::string& text) { ASSERT_TRUE(call("terminal_write", {{"data", text}})); }

  // Gathers output until `done` holds or 10 s have passed.
  bool wait(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      auto batch = hub_->take(1 << 20);
      // An empty batch brings a short pause, so that waiting does not spin.
      if (batch.empty()) std::this_thread::sleep_for(5ms);
      for (const auto& delivery : batch) {
        for (const auto& text : delivery.events) {
          Json event = Json::parse(text);
          if (event.contains("data")) screen_ += base64_decode(event["data"]);
          if (event.contains("exit")) exit_code_ = event["exit"].get<int>();
          if (event.contains("pid")) pid_ = event["pid"].get<long long>();
        }
        if (delivery.ended) ended_ = true;
      }
    }
    // Asked once more, so that what the last batch brought counts even if the deadline has passed.
    return done();
  }
  bool wait_for(const std::string& text) {
    return wait([&] { return screen_.find(text) != std::string::npos; });
  }

#ifndef _WIN32
  // The shell's pid, asked of the shell itself.
  pid_t shell_pid() {
    // The terminal echoes the typed line, which reads PI""D=$$ there. Only the shell's answer
    // holds PID= followed by digits, so the search cannot match the echo.
    type("echo PI\"\"D=$$\n");
    wait([&] { return std::regex_search(screen_, std::regex("PID=[0-9]+")); });
    std::smatch match;
    std::regex_search(screen_, match, std::regex("PID=([0-9]+)"));
    // -1 when the shell did not answer in time; callers check for a pid above 0.
    return match.empty() ? -1 : std::stoi(match[1]);
  }
#endif

 private:
  CommandTable table() {
    CommandTable commands;
    register_terminal_commands(commands);
    return commands;
  }
  AppContext context() {
    AppContext made;
    made.streams = hub_;
    return made;
  }
  // Members are built in this order and destroyed in reverse. HOME is thus changed before a shell
  // can start, and `hub_` exists by the time the constructors call `context()`, which hands it to
  // `dispatcher_`.
  QuietHome home_;
  std::shared_ptr<StreamHub> hub_ = std::make_shared<StreamHub>();
  Dispatcher dispatcher_;
  std::string id_;
  std::string start_error_;
  std::string screen_;
  std::optional<int> exit_code_;
  std::optional<long long> pid_;
  bool ended_ = false;
};

#ifdef _WIN32
// Terminals need a pseudo console (ConPTY), which the Windows build does not drive yet: starting
// one says so, and the other terminal commands refuse with the same text.
TEST(Terminal, SaysItIsNotAvailableOnWindows) {
  Terminal terminal;
  EXPECT_NE(terminal.start_error().find(kNoTerminalsText), std::string::npos)
      << terminal.start_error();
  auto direct = PtySession::start({login_shell(), {}, "C:\\", {}, 80, 24});
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error(), kNoTerminalsText);
}
#else
// The rest runs POSIX shells on pseudo-terminals.

TEST(Terminal, RunsAShellOnATerminalOfTheGivenSizeInTheFolder) {
  testing::TestFolder dir;
  Terminal terminal(dir.str(), 100, 30);
  ASSERT_EQ(terminal.start_error(), "");
  // The quotes in TT""Y keep the echoed command from matching "TTY". stty prints rows before
  // columns, so 100 columns by 30 rows reads "30 100".
  terminal.type("test -t 0 && test -t 1 && echo TT\"\"Y; stty size; pwd; echo $TERM\n");
  EXPECT_TRUE(terminal.wait_for("TTY")) << terminal.screen();
  EXPECT_TRUE(terminal.wait_for("30 100")) << terminal.screen();
  EXPECT_TRUE(terminal.wait_for(dir.str())) << terminal.screen();
  EXPECT_TRUE(terminal.wait_for("xterm-256color")) << terminal.screen();

  ASSERT_TRUE(terminal.call("terminal_resize", {{"columns", "120"}, {"rows", "40"}}));
  terminal.type("stty size\n");
  EXPECT_TRUE(terminal.wait_for("40 120")) << terminal.screen();

  terminal.type("exit 3\n");
  EXPECT_TRUE(terminal.wait([&] { return terminal.ended(); }));
  EXPECT_EQ(terminal.exit_code(), 3);
  // `run_terminal` takes the session out of the table before it sends the exit code, so once the
  // stream has ended the id is unknown.
  EXPECT_EQ(terminal.call("terminal_write", {{"data", "x"}}).error(), "The terminal has ended");
}

TEST(Terminal, CtrlCEndsTheForegroundJob) {
  Terminal terminal;
  terminal.type("sleep 30\n");
  // Gives the shell time to put sleep in the foreground; an earlier Ctrl+C would reach the shell
  // instead of the job.
  std::this_thread::sleep_for(300ms);
  terminal.type("\x03");
  // The sum is computed by the shell, so "42" is not in the echoed line. Seeing it well before the
  // 30 s of sleep are over means that the job was interrupted.
  terminal.type("echo $((40+2))\n");
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(terminal.wait_for("42")) << terminal.screen();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(Terminal, OutputArrivesAsTheBytesWritten) {
  // Invalid UTF-8, and a character written in two halves with a pause between them.
  Terminal terminal;
  // The shell's printf turns the octal escapes into bytes: \377\376 is FF FE, and \360\237 with
  // \230\200 is F0 9F 98 80, one four-byte character. The echoed line holds the escapes as text
  // and does not match.
  terminal.type("printf '\\377\\376<'; printf '\\360\\237'; sleep 0.3; printf '\\230\\200>\\n'\n");
  EXPECT_TRUE(terminal.wait_for("\xff\xfe<\xf0\x9f\x98\x80>")) << terminal.screen();
}

TEST(Terminal, EndingTheStreamEndsEveryProcessOfTheShell) {
  Terminal terminal;
  pid_t shell = terminal.shell_pid();
  ASSERT_GT(shell, 0) << terminal.screen();
  // A background job that ignores the hang-up, and a foreground one.
  terminal.type("trap '' HUP; sleep 300 & sleep 301\n");
  // Three members are the shell and the two sleeps; closing before they exist would test less. An
  // ignored signal stays ignored across exec, so SIGHUP ends neither sleep.
  ASSERT_TRUE(terminal.wait([&] { return session_members(shell).size() >= 3; }));

  // The page closes the terminal: SIGHUP, then SIGKILL for what ignores it.
  ASSERT_TRUE(terminal.close());
  EXPECT_TRUE(terminal.wait([&] { return terminal.ended(); }));
  // The end of the stream does not by itself show that the processes are gone, so /proc is asked
  // until the session is empty.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!session_members(shell).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(session_members(shell), std::vector<pid_t>{});
}

TEST(Terminal, SaysWhyItCannotStart) {
  // The exec fails in the child, and its error number 2 comes back through the pipe in `start` as
  // this text.
  auto missing = PtySession::start({"/nonexistent/shell", {}, "/", {}, 80, 24});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");

  Terminal in_missing_folder("/nonexistent-folder-for-a-terminal");
  EXPECT_NE(in_missing_folder.start_error(), "");
  // 0 lies below the range of 1 to 1000 and is refused before a shell is started.
  Terminal too_small(std::nullopt, 0, 24);
  EXPECT_EQ(too_small.start_error(), "columns must be a whole number from 1 to 1000");
}

TEST(Terminal, RunsOneProgramWithItsArgumentsAndEnvironmentInTheFolder) {
  testing::TestFolder dir;
  // Arguments reach the program as they are, never read as shell text.
  Terminal program(
      Json{
          {"args", {"sh", "-c", "echo \"[$1] $GREETING\"; pwd; exit 4", "x", "a b $(echo no) 'q'"}},
          {"env", {{"GREETING", "hi there"}, {"LEFT_ALONE", nullptr}}}},
      dir.str());
  ASSERT_EQ(program.start_error(), "");
  EXPECT_TRUE(program.wait([&] { return program.ended(); })) << program.screen();
  // After the script, "x" becomes the inner shell's $0 and the last argument its $1. That $(echo
  // no) and the quotes come out unchanged shows that no shell read them as code.
  EXPECT_NE(program.screen().find("[a b $(echo no) 'q'] hi there"), std::string::npos)
      << program.screen();
  EXPECT_NE(program.screen().find(dir.str()), std::string::npos) << program.screen();
  EXPECT_EQ(program.exit_code(), 4);
  ASSERT_TRUE(program.pid().has_value());
  EXPECT_GT(*program.pid(), 0);

  // Starting succeeds here because /bin/sh is what runs first. Its own exec then does not find the
  // program, and the shell exits with 127, so the failure shows as an exit code and not as a start
  // error.
  Terminal missing(Json{{"args", {"no-such-program-for-a-terminal"}}}, dir.str());
  ASSERT_EQ(missing.start_error(), "");
  EXPECT_TRUE(missing.wait([&] { return missing.ended(); }));
  EXPECT_EQ(missing.exit_code(), 127);

  // `program_options` refuses each of these before a process is started: no list, an argument that
  // is not text, an empty program name, and a variable name containing '='.
  for (const auto& [run, error] : std::vector<std::pair<Json, std::string> >{
           {Json::object(), "run.args must be a list of at least one text"},
           {Json{{"args", {1}}}, "run.args must be a list of at least one text"},
           {Json{{"args", {""}}}, "run.args must name a program"},
           {Json{{"args", {"true"}}, {"env", {{"A=B", "x"}}}},
            "run.env has a variable name that cannot be set: A=B"},
       }) {
    Terminal refused(run, dir.str());
    EXPECT_EQ(refused.start_error(), error) << run.dump();
  }
}

#endif

}  // namespace
}  // namespace veltrane
