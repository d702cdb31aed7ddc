/*
 * Starts this program on another machine through ssh and exchanges JSON with it, one message per
 * line. `connect` waits for the server's ready line, copies the local program over if none is
 * there and the machines match, then hands the process to a reader thread. `call` files a
 * completion under a number and writes the request; the reader matches replies to it and passes
 * stream events to the hub. The waiting calls and open streams are shared under `mutex_`, which is
 * released before completions or stream writers are called. However the link ends,
 * `end_everything` fails what is left.
 */
#include "remote/remote_link.h"

#include <chrono>
#include <utility>
#include <variant>

#include "app/config.h"
#include "base/child_process.h"
#include "git/askpass.h"
#include "lsp/server_process.h"
#include "remote/local_system.h"
#include "remote/serve.h"

namespace veltrane {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Bounds each wait for output, so that `start_server` gets back to its deadline and `run` to
// `closing_` even while ssh is silent.
constexpr milliseconds kPollWait(200);
// How long ssh and the remote's start may take before the attempt is given up.
constexpr std::chrono::seconds kStartLimit(30);
// Printed by the remote start script and recognized by `start_server`; both must use this same
// word.
constexpr std::string_view kMissing = "veltrane-missing";

// The remote user's versioned folder, in the remote shell's words.
std::string remote_folder() {
  // The double quotes let the remote shell expand the variables while keeping a home folder with
  // spaces as one word. The version in the path keeps copies of different versions apart.
  return std::string("\"${XDG_DATA_HOME:-$HOME/.local/share}/veltrane-studio/server/") +
         config::kVersion + "\"";
}

// The script goes to the remote user's login shell, which may not be sh: it runs in sh, quoted
// once for the login shell. It holds no single quote of its own.
std::string in_sh(const std::string& script) { return "sh -c '" + script + "'"; }

// Trailing line ends and spaces go first, so "a\nb\n" gives "b" and not an empty text. Used to
// show the last line of ssh's error output as the reason.
std::string last_words(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  auto start = text.find_last_of('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

// Without indentation the dump holds no raw line break, which the line framing depends on. Invalid
// UTF-8 is replaced, because the default handler would throw.
std::string line_of(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

struct Started {
  std::shared_ptr<lsp::ServerProcess> process;
  // Messages may arrive in the same read as the ready line; `connect` hands these bytes to `run`,
  // or they would be lost.
  std::string rest;  // what came after the first line
};

struct Missing {
  std::string system;
  std::string machine;
};

// Starts ssh with the remote start script and reads until its first line of its own.
Result<std::variant<Started, Missing>> start_server(const SshTarget& target,
                                                    const LinkSettings& settings,
                                                    const std::string& prefix,
                                                    const EnvironmentVariables& asking) {
  std::vector<std::string> command = ssh_arguments(target, settings, !asking.empty());
  command.push_back(remote_start_script(prefix));
  auto process = lsp::ServerProcess::start(command, "", asking);
  if (!process) return fail("Cannot start ssh: " + process.error());
  std::string bytes;
  // Each start has its own 30 seconds, and the time a person takes to answer ssh's questions
  // counts toward them.
  auto deadline = Clock::now() + kStartLimit;
  while (Clock::now() < deadline) {
    auto got = (*process)->exchange(bytes, kPollWait);
    // Complete lines are taken before the closed state is looked at, because the script prints its
    // "missing" line and ends, so both can come from one read.
    for (auto end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n')) {
      std::string line = bytes.substr(0, end);
      bytes.erase(0, end + 1);
      if (line.rfind("{\"ready\"", 0) == 0) return {Started{*process, bytes}};
      if (line.rfind(kMissing, 0) == 0) {
        Missing missing;
        auto fields = line.substr(kMissing.size());
        // For "veltrane-missing Linux x86_64", `fields` is " Linux x86_64" and the second space is
        // at 6: the system is the 5 characters from 1, "Linux", and the machine starts at 7.
        // Without a second space the machine stays empty.
        auto space = fields.find(' ', 1);
        missing.system = fields.substr(1, space == std::string::npos ? space : space - 1);
        if (space != std::string::npos) missing.machine = fields.substr(space + 1);
        (*process)->wait_exit();
        return {missing};
      }
      // Anything else is the remote shell's own chatter before the start.
    }
    if (got == lsp::ServerProcess::Read::kClosed) {
      // Output ended without a ready or "missing" line, so ssh or the remote shell failed. The
      // last error line is the reason shown, with the exit code as substitute when there is none.
      int code = (*process)->wait_exit();
      std::string words = last_words((*process)->stderr_tail());
      if (words.empty()) words = "ssh ended with exit code " + std::to_string(code);
      return fail("Cannot connect to " + target.label() + ": " + words);
    }
  }
  (*process)->kill_group();
  (*process)->wait_exit();
  return fail("Cannot connect to " + target.label() + ": no answer within " +
              std::to_string(kStartLimit.count()) + " seconds");
}

Status copy_program(const SshTarget& target, const LinkSettings& settings,
                    const EnvironmentVariables& asking) {
  ChildSpec spec;
  spec.program = settings.ssh_program;
  spec.environment = asking;
  auto arguments = ssh_arguments(target, settings, !asking.empty());
  // The first argument is the ssh program itself, which `ChildSpec` takes separately.
  spec.arguments.assign(arguments.begin() + 1, arguments.end());
  spec.arguments.push_back(remote_copy_script());
  // The program file becomes ssh's standard input, which the `cat` in the copy script writes to
  // the remote disk.
  spec.input_file = settings.executable;
  spec.own_process_group = true;
  spec.stdout_limit = 4096;
  spec.stderr_limit = 4096;
  auto ran = run_child(spec);
  if (!ran) return fail("Cannot start ssh: " + ran.error());
  // Covers a failed connection as well as a failed step of the script, which exits with 1.
  if (ran->exit_code != 0) {
    std::string words = last_words(ran->stderr_bytes);
    return fail("Cannot copy Veltrane Studio to " + target.label() + ": " +
                (words.empty() ? "the copy did not finish" : words));
  }
  return Ok{};
}

}  // namespace

// The result ends with the host, so a caller appends the remote command as the next argument.
// Options have to come before "--".
std::vector<std::string> ssh_arguments(const SshTarget& target, const LinkSettings& settings,
                                       bool may_ask) {
  // With a probe every 15 seconds and 3 allowed to go unanswered, ssh gives up a dead connection
  // after about 45 seconds; the reader then sees its output close.
  std::vector<std::string> arguments = {settings.ssh_program,     "-T", "-o",
                                        "ServerAliveInterval=15", "-o", "ServerAliveCountMax=3"};
  // Without someone to ask, ssh must not wait for an answer on a terminal.
  if (!may_ask) arguments.insert(arguments.begin() + 2, {"-o", "BatchMode=yes"});
  // Lets several ssh runs to one host share a connection through a socket in this folder.
  // ControlPersist=no keeps no master in the background after its session ends.
  if (!settings.control_folder.empty()) {
    arguments.insert(arguments.end(),
                     {"-o", "ControlMaster=auto", "-o",
                      "ControlPath=" + settings.control_folder + "/%C", "-o", "ControlPersist=no"});
  }
  if (!settings.config_file.empty())
    arguments.insert(arguments.end(), {"-F", settings.config_file});
  // Port and user are passed only when the address names them; otherwise the values in the
  // person's SSH configuration apply.
  if (target.port) arguments.insert(arguments.end(), {"-p", std::to_string(*target.port)});
  if (!target.user.empty()) arguments.insert(arguments.end(), {"-l", target.user});
  // What follows "--" is the host even if it looked like an option.
  arguments.insert(arguments.end(), {"--", target.host});
  return arguments;
}

// Tries a veltrane-studio on the PATH that reports exactly this version, then the copy in the
// versioned folder, and otherwise prints the "missing" line. `exec` replaces the shell, leaving
// the server directly on ssh's input and output. The prefix goes in unquoted, so it must have
// passed `valid_stream_prefix`, as `connect` ensures.
std::string remote_start_script(std::string_view stream_prefix) {
  std::string serve = " --serve=" + std::string(stream_prefix);
  std::string ours = std::string(config::kProductName) + " " + config::kVersion;
  return in_sh("d=" + remote_folder() + "; if [ \"$(veltrane-studio --version 2>/dev/null)\" = \"" +
               ours + "\" ]; then exec veltrane-studio" + serve +
               "; fi; if [ -x \"$d/veltrane-studio\" ]; " + "then exec \"$d/veltrane-studio\"" +
               serve + "; fi; echo \"" + std::string(kMissing) + " $(uname -s) $(uname -m)\"");
}

// Writes to a temporary name carrying the shell's process id and renames it only when complete, so
// a broken transfer never leaves a partial program under the final name. If a step in the chain
// fails, the temporary file is removed and the script exits with 1.
std::string remote_copy_script() {
  return in_sh("d=" + remote_folder() +
               "; t=\"$d/.veltrane-studio.$$\"; mkdir -p \"$d\" && cat >\"$t\" && chmod 755 \"$t\" "
               "&& mv -f \"$t\" \"$d/veltrane-studio\" || { rm -f \"$t\"; exit 1; }");
}

Result<std::shared_ptr<RemoteLink>> RemoteLink::connect(const SshTarget& target,
                                                        const LinkSettings& settings,
                                                        std::string stream_prefix,
                                                        std::shared_ptr<StreamHub> hub) {
  if (!valid_stream_prefix(stream_prefix)) return fail("Not a stream prefix: " + stream_prefix);
  // ssh's questions come to this program (started again as its SSH_ASKPASS) while it connects.
  std::unique_ptr<AskpassServer> askpass;
  // Stays empty when there is nobody to ask, which makes `ssh_arguments` choose batch mode.
  // `askpass` lives until `connect` returns, so it serves both starts and the copy.
  EnvironmentVariables asking;
  if (settings.ask) {
    auto server = AskpassServer::start(settings.ask);
    if (!server) return fail("Cannot connect to " + target.label() + ": " + server.error());
    askpass = std::move(*server);
    asking = askpass->variables();
  }
  auto started = start_server(target, settings, stream_prefix, asking);
  if (!started) return std::move(started).take_error();
  if (auto* missing = std::get_if<Missing>(&*started)) {
    // The copy is this program's own binary, so system and machine must both match: from Linux
    // x86_64 to Linux aarch64 the attempt ends here. An empty `executable` means there is no file
    // to send.
    SystemKind here = local_system();
    if (missing->system != here.system || missing->machine != here.machine ||
        settings.executable.empty()) {
      return fail(target.label() + " is " + missing->system + " on " + missing->machine +
                  ", which this copy of Veltrane Studio cannot run on. Install Veltrane Studio " +
                  config::kVersion + " there, so that veltrane-studio is on its PATH.");
    }
    if (auto copied = copy_program(target, settings, asking); !copied) {
      return std::move(copied).take_error();
    }
    started = start_server(target, settings, stream_prefix, asking);
    if (!started) return std::move(started).take_error();
    // A second "missing" is final; one copy and one more start are all that is tried.
    if (std::holds_alternative<Missing>(*started)) {
      return fail("Veltrane Studio was copied to " + target.label() + " but does not start there");
    }
  }
  auto& server = std::get<Started>(*started);
  // The shared pointer exists before the reader starts, because `take_line` uses `weak_from_this`.
  // The thread itself gets a raw pointer and does not keep the link alive; the destructor deals
  // with it.
  std::shared_ptr<RemoteLink> link(new RemoteLink(target, server.process, std::move(hub)));
  link->reader_ = std::thread(
      [raw = link.get(), rest = std::move(server.rest)]() mutable { raw->run(std::move(rest)); });
  return link;
}

RemoteLink::RemoteLink(SshTarget target, std::shared_ptr<lsp::ServerProcess> process,
                       std::shared_ptr<StreamHub> hub)
    : target_(std::move(target)), process_(std::move(process)), hub_(std::move(hub)) {}

RemoteLink::~RemoteLink() {
  // This sets `closing_`, so the reader ends without reporting a loss.
  close("The connection to " + target_.label() + " was closed");
  if (!reader_.joinable()) return;
  // Told of the loss, the owner may drop the link on the reader's own thread, which then
  // touches nothing more of it.
  if (reader_.get_id() == std::this_thread::get_id()) {
    reader_.detach();
  } else {
    reader_.join();
  }
}

// `run` reads the callback once, when the connection is lost, so it has to be set before then.
void RemoteLink::on_lost(std::function<void(const std::string&)> lost) {
  std::lock_guard lock(mutex_);
  lost_ = std::move(lost);
}

// False means `done` was not taken and is still the caller's. True means the link has taken it and
// it is called on this thread if the write fails, otherwise on the one that brings the reply or
// ends the link.
bool RemoteLink::call(const std::string& name, const Json& args, Completion& done) {
  std::int64_t id;
  {
    std::lock_guard lock(mutex_);
    // Tested under the same lock in which `end_everything` clears it, so no call can be filed
    // after the waiting ones were collected and then never be answered.
    if (!connected_) return false;
    id = next_call_++;
    // Filed before the request is written, since the reader may receive the reply before `write`
    // returns.
    waiting_.emplace(id, std::move(done));
  }
  Json request = {{"id", id}, {"invoke", name}, {"args", args}};
  if (auto sent = process_->write(line_of(request)); !sent) {
    Completion failed;
    {
      std::lock_guard lock(mutex_);
      auto found = waiting_.find(id);
      // A reply or `end_everything` took the completion in the meantime; calling it here too would
      // answer twice.
      if (found == waiting_.end()) return true;
      failed = std::move(found->second);
      waiting_.erase(found);
    }
    failed(fail("Cannot send to " + target_.label() + ": " + sent.error()));
  }
  return true;
}

void RemoteLink::close(const std::string& why) {
  // Only the first call acts. The flag is set before the process is ended, so that `run` takes the
  // closed output as intended and not as a loss.
  if (closing_.exchange(true)) return;
  process_->terminate_group();
  process_->wake();
  end_everything(why);
}

void RemoteLink::run(std::string bytes) {
  while (true) {
    for (auto end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n')) {
      // The view points into `bytes`, so the line is erased only after it has been handled. On the
      // first round these are the bytes left over from `start_server`.
      take_line(std::string_view(bytes).substr(0, end));
      bytes.erase(0, end + 1);
    }
    if (closing_) break;
    std::string more;
    auto got = process_->exchange(more, kPollWait);
    bytes += more;
    if (got == lsp::ServerProcess::Read::kClosed) break;
  }
  std::string words = last_words(process_->stderr_tail());
  process_->kill_group();
  process_->wait_exit();
  // `close` settles the waiting calls and streams itself, and an intended end is not reported
  // through `lost_`.
  if (closing_) return;
  std::string why = "The connection to " + target_.label() + " was lost";
  if (!words.empty()) why += ": " + words;
  std::function<void(const std::string&)> lost;
  {
    std::lock_guard lock(mutex_);
    lost = lost_;
  }
  // Waiting calls and streams fail before the owner is told. The callback is a local copy and
  // comes last because it may drop the link, after which no member may be touched.
  end_everything(why);
  if (lost) lost(why);
}

void RemoteLink::end_everything(const std::string& why) {
  std::map<std::int64_t, Completion> waiting;
  std::map<std::string, StreamWriter> streams;
  {
    std::lock_guard lock(mutex_);
    connected_ = false;
    // Swapping empties the maps under the lock, so each completion is taken by one caller, a
    // second run finds nothing, and a completion that calls back into the link does not deadlock.
    waiting.swap(waiting_);
    streams.swap(streams_);
  }
  for (auto& [id, done] : waiting) done(fail(why));
  for (auto& [id, writer] : streams) writer.end(why);
}

// Handles three shapes: {"opened": id}, {"batch": [...]}, and a reply {"id": n} with "reply" or
// "error". Lines that do not parse or match none of them are ignored.
void RemoteLink::take_line(std::string_view line) {
  auto parsed = parse_outside_json(line);
  if (!parsed || !parsed->is_object()) return;
  if (auto opened = parsed->find("opened"); opened != parsed->end() && opened->is_string()) {
    auto writer = hub_->open_as(opened->get<std::string>());
    // Without a writer the stream is not recorded, and `take_batch` skips its deliveries.
    if (!writer) return;
    // The page ends the stream: so does the server.
    writer->on_cancel([weak = weak_from_this(), id = opened->get<std::string>()] {
      // The hub's stream may outlive the link, so the callback holds a weak pointer and does
      // nothing once the link is gone.
      auto self = weak.lock();
      if (!self || !self->connected_) return;
      {
        // Dropped first, so events still on their way are skipped. The lock ends before `call`,
        // which takes the same mutex.
        std::lock_guard lock(self->mutex_);
        self->streams_.erase(id);
      }
      Completion ignored = [](Result<Json>) {};
      self->call("stream_end", {{"id", id}}, ignored);
    });
    std::lock_guard lock(mutex_);
    streams_.emplace(opened->get<std::string>(), *writer);
    return;
  }
  if (auto batch = parsed->find("batch"); batch != parsed->end() && batch->is_array()) {
    take_batch(*batch);
    return;
  }
  auto id = parsed->find("id");
  if (id == parsed->end() || !id->is_number_integer()) return;
  Completion done;
  {
    std::lock_guard lock(mutex_);
    auto found = waiting_.find(id->get<std::int64_t>());
    // The number may belong to a call that has already been failed, for example after a write
    // error.
    if (found == waiting_.end()) return;
    done = std::move(found->second);
    waiting_.erase(found);
  }
  if (auto error = parsed->find("error"); error != parsed->end() && error->is_string()) {
    done(fail(error->get<std::string>()));
  } else {
    // A reply without a value completes the call with null.
    done(parsed->value("reply", Json()));
  }
}

void RemoteLink::take_batch(const Json& batch) {
  for (const auto& delivery : batch) {
    if (!delivery.is_object()) continue;
    std::string id = delivery.value("id", "");
    // The writer is copied out so that a `push` that waits does not hold `mutex_`, which `call`
    // needs. The reader handles no other line meanwhile, so replies wait too.
    std::optional<StreamWriter> writer;
    {
      std::lock_guard lock(mutex_);
      auto found = streams_.find(id);
      if (found != streams_.end()) writer = found->second;
    }
    if (!writer) continue;
    if (auto events = delivery.find("events"); events != delivery.end() && events->is_array()) {
      // While the page is behind, this waits, and so does the server's stream.
      for (const auto& event : *events) writer->push(event);
    }
    auto end = delivery.find("end");
    // The presence of "end" ends the stream, whatever its value: {"error": "text"} ends it with
    // that text, null or another value without one. Events of the same delivery were pushed
    // before.
    if (end == delivery.end()) continue;
    std::optional<std::string> error;
    if (end->is_object()) {
      if (auto text = end->find("error"); text != end->end() && text->is_string()) {
        error = text->get<std::string>();
      }
    }
    writer->end(error);
    std::lock_guard lock(mutex_);
    streams_.erase(id);
  }
}

}  // namespace veltrane
