#include "terminal/terminal_commands.h"

#include <signal.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <map>
#include <mutex>

#include "base/base64.h"
#include "streams/stream_hub.h"
#include "terminal/pty_session.h"
#include "workspace/command_runner.h"

namespace veltrane {
namespace {

using Clock = std::chrono::steady_clock;

// The running terminals by stream id.
class Terminals {
 public:
  void add(const std::string& id, std::shared_ptr<PtySession> session) {
    std::lock_guard lock(mutex_);
    sessions_[id] = std::move(session);
  }
  void remove(const std::string& id) {
    std::lock_guard lock(mutex_);
    sessions_.erase(id);
  }
  Result<std::shared_ptr<PtySession>> find(const std::string& id) {
    std::lock_guard lock(mutex_);
    auto found = sessions_.find(id);
    if (found == sessions_.end()) return fail("The terminal has ended");
    return found->second;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<PtySession>> sessions_;
};

Terminals& terminals() {
  static auto* all = new Terminals();  // never destroyed: stream threads may outlive main
  return *all;
}

Result<int> size_value(const std::string& text, const char* what) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 1000) {
    return fail(std::string(what) + " must be a whole number from 1 to 1000");
  }
  return value;
}

// Streams the terminal until no process holds it, then reports the shell's exit code.
void run_terminal(const std::shared_ptr<PtySession>& session, StreamWriter out) {
  auto hung_up = std::make_shared<std::atomic<Clock::rep>>(0);
  out.on_cancel([session, hung_up] {
    hung_up->store(Clock::now().time_since_epoch().count());
    session->signal_session(SIGHUP);
  });
  std::string bytes;
  bool killed = false;
  while (true) {
    auto got = session->exchange(bytes, std::chrono::milliseconds(100));
    if (got == PtySession::Read::kClosed) break;
    // A page that ended the stream takes nothing more; the terminal is still drained so that
    // its processes see the hang-up rather than a full terminal.
    if (got == PtySession::Read::kData) out.push(Json{{"data", base64_encode(bytes)}});
    auto since = hung_up->load();
    if (since != 0 && !killed &&
        Clock::now() - Clock::time_point(Clock::duration(since)) > kTerminalHangUpGrace) {
      session->signal_session(SIGKILL);
      killed = true;
    }
    // The shell has gone: whatever its background jobs print later has nowhere to go.
    if (got == PtySession::Read::kIdle && session->shell_exited()) break;
  }
  terminals().remove(out.id());
  int code = session->wait_exit();
  out.push(Json{{"exit", code}});
}

// Whether the environment names a locale for characters.
bool has_locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

// What every terminal shares: its folder (`root`), its size, and the terminal's own variables
// ahead of any the program adds.
Status place_terminal(const Args& args, PtyOptions& options) {
  auto columns = size_value(args.str("columns"), "columns");
  if (!columns) return std::move(columns).take_error();
  auto rows = size_value(args.str("rows"), "rows");
  if (!rows) return std::move(rows).take_error();
  auto folder = command_folder(args.optional_str("root"));
  if (!folder) return std::move(folder).take_error();
  options.folder = *folder;
  options.columns = *columns;
  options.rows = *rows;
  std::vector<std::pair<std::string, std::string>> own = {{"TERM", "xterm-256color"},
                                                          {"COLORTERM", "truecolor"}};
  // The terminal speaks UTF-8: without a locale the program would count a character's bytes as
  // columns and draw its line wrong.
  if (!has_locale()) own.emplace_back("LANG", "C.UTF-8");
  options.environment.insert(options.environment.begin(), own.begin(), own.end());
  return ok_status();
}

Result<Json> start_terminal(const Args& args, const AppContext& context) {
  if (!context.streams) return fail("Terminals need the program's window");
  PtyOptions options;
  options.program = login_shell();
  if (auto placed = place_terminal(args, options); !placed) return std::move(placed).take_error();
  auto session = PtySession::start(options);
  if (!session) return fail("Cannot start " + options.program + ": " + session.error());
  StreamWriter writer = context.streams->open();
  terminals().add(writer.id(), *session);
  auto started = context.streams->start(
      writer, [session = *session](StreamWriter out) { run_terminal(session, std::move(out)); });
  if (!started) terminals().remove(writer.id());
  return to_reply(std::move(started));
}

// What a program terminal runs: `run.args` (the program, found on PATH as a shell finds it, then
// its arguments) with `run.env` set on top of the environment (a null value leaves a variable as
// it is).
Result<PtyOptions> program_options(const Json& run) {
  const Json* args = run.contains("args") ? &run["args"] : nullptr;
  if (args == nullptr || !args->is_array() || args->empty()) {
    return fail("run.args must be a list of at least one text");
  }
  PtyOptions options;
  // `exec "$0" "$@"`: the shell looks the program up as a person's shell would and then becomes
  // it, so the arguments are passed as they are, never read as shell text.
  options.program = "/bin/sh";
  options.arguments = {"-c", "exec \"$0\" \"$@\""};
  for (const auto& arg : *args) {
    if (!arg.is_string()) return fail("run.args must be a list of at least one text");
    options.arguments.push_back(arg.get<std::string>());
  }
  if (options.arguments[2].empty()) return fail("run.args must name a program");
  if (run.contains("env") && !run["env"].is_null()) {
    if (!run["env"].is_object()) return fail("run.env must be an object of texts");
    for (const auto& [name, value] : run["env"].items()) {
      if (name.empty() || name.find('=') != std::string::npos) {
        return fail("run.env has a variable name that cannot be set: " + name);
      }
      if (value.is_null()) continue;
      if (!value.is_string()) return fail("run.env must be an object of texts");
      options.environment.emplace_back(name, value.get<std::string>());
    }
  }
  return options;
}

Result<Json> start_program_terminal(const Args& args, const AppContext& context) {
  if (!context.streams) return fail("Terminals need the program's window");
  auto options = program_options(args.object("run"));
  if (!options) return std::move(options).take_error();
  if (auto placed = place_terminal(args, *options); !placed) {
    return std::move(placed).take_error();
  }
  auto session = PtySession::start(*options);
  if (!session) return fail("Cannot start " + options->arguments[2] + ": " + session.error());
  StreamWriter writer = context.streams->open();
  terminals().add(writer.id(), *session);
  auto started = context.streams->start(writer, [session = *session](StreamWriter out) {
    out.push(Json{{"pid", static_cast<long long>(session->pid())}});
    run_terminal(session, std::move(out));
  });
  if (!started) terminals().remove(writer.id());
  return to_reply(std::move(started));
}

}  // namespace

void register_terminal_commands(CommandTable& table) {
  table.add({"terminal_start",
             {{"root", ArgType::kOptionalString},
              {"columns", ArgType::kString},
              {"rows", ArgType::kString}},
             Lane::kImmediate,
             start_terminal});
  table.add({"terminal_run_start",
             {{"root", ArgType::kOptionalString},
              {"columns", ArgType::kString},
              {"rows", ArgType::kString},
              {"run", ArgType::kObject}},
             Lane::kImmediate,
             start_program_terminal});
  table.add({"terminal_write",
             {{"id", ArgType::kString}, {"data", ArgType::kString}},
             Lane::kImmediate,
             [](const Args& args, const AppContext&) -> Result<Json> {
               auto session = terminals().find(args.str("id"));
               if (!session) return std::move(session).take_error();
               return to_reply((*session)->write(args.str("data")));
             }});
  table.add({"terminal_resize",
             {{"id", ArgType::kString}, {"columns", ArgType::kString}, {"rows", ArgType::kString}},
             Lane::kImmediate,
             [](const Args& args, const AppContext&) -> Result<Json> {
               auto columns = size_value(args.str("columns"), "columns");
               if (!columns) return std::move(columns).take_error();
               auto rows = size_value(args.str("rows"), "rows");
               if (!rows) return std::move(rows).take_error();
               auto session = terminals().find(args.str("id"));
               if (!session) return std::move(session).take_error();
               return to_reply((*session)->resize(*columns, *rows));
             }});
}

}  // namespace veltrane
