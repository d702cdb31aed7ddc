/*
 * Runs fetch, pull or push on a stream and passes Git's questions to the person. start_remote
 * checks the repository and settles the arguments, then hands them to run_remote on the stream.
 * That registers its Questions under the stream id, where answer_remote_question finds them while
 * the askpass handler is blocked waiting. An answer, a cancel or the end of the run releases the
 * handler.
 */
#include "git/git_remote_commands.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "base/utf8.h"
#include "git/askpass.h"
#include "git/git_remote.h"
#include "git/git_repository.h"
#include "streams/stream_hub.h"

namespace veltrane {
namespace {

// How long a stopped Git run gets to end before its group is killed.
constexpr std::chrono::milliseconds kStopGrace{1000};

// The questions of one Git run that wait for the person's answer.
class Questions {
 public:
  int ask() {
    std::lock_guard lock(mutex_);
    // The id is recorded before the question is sent out, so an answer that arrives before wait()
    // begins is accepted.
    waiting_[++last_id_] = std::nullopt;
    return last_id_;
  }

  // Waits for the answer to question `id`; none when declined or when the run has ended.
  std::optional<std::string> wait(int id) {
    std::unique_lock lock(mutex_);
    // The test looks for an entry, not for a text, because a declined question is stored as an
    // entry without a value. It also holds at once when the answer came first.
    changed_.wait(lock, [&] { return closed_ || answers_.count(id) != 0; });
    waiting_.erase(id);
    auto found = answers_.find(id);
    if (found == answers_.end()) return std::nullopt;
    std::optional<std::string> answer = std::move(found->second);
    answers_.erase(found);
    return answer;
  }

  Status answer(int id, std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    // An id that was never asked, or whose wait is over, is refused here instead of leaving an
    // answer nobody collects.
    if (closed_ || waiting_.count(id) == 0) return fail("The question is no longer asked");
    answers_[id] = std::move(text);
    // All waits share one condition variable, so every waiter is woken and checks for its own id.
    changed_.notify_all();
    return ok_status();
  }

  void close() {
    std::lock_guard lock(mutex_);
    // Closing is final: a later wait() without an answer returns none at once, and a later
    // answer() fails.
    closed_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int last_id_ = 0;
  bool closed_ = false;
  std::map<int, std::optional<std::string>> waiting_;
  std::map<int, std::optional<std::string>> answers_;
};

// The running remote operations by stream id.
class RunningOperations {
 public:
  void add(const std::string& id, std::shared_ptr<Questions> questions) {
    std::lock_guard lock(mutex_);
    running_[id] = std::move(questions);
  }
  void remove(const std::string& id) {
    std::lock_guard lock(mutex_);
    running_.erase(id);
  }
  // The caller shares ownership, so the questions stay valid even if the run removes itself before
  // the answer is given.
  std::shared_ptr<Questions> find(const std::string& id) {
    std::lock_guard lock(mutex_);
    auto found = running_.find(id);
    return found == running_.end() ? nullptr : found->second;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Questions>> running_;
};

RunningOperations& running() {
  static auto* all = new RunningOperations();  // never destroyed: stream threads may outlive main
  return *all;
}

// A failed run reads as empty text, which lets callers treat "Git could not say" like "there is
// none".
std::string trimmed(const Result<std::string>& text) {
  return text ? std::string(utf8::trim_whitespace(*text)) : std::string();
}

struct RemoteRun {
  std::string folder;
  RemoteOperation operation;
  std::vector<std::string> args;
  bool quiet;
};

void run_remote(const RemoteRun& run, StreamWriter out) {
  auto questions = std::make_shared<Questions>();
  auto control = std::make_shared<ChildControl>(kStopGrace);
  // Registered before Git starts, so that even the first question can be answered.
  running().add(out.id(), questions);
  out.on_cancel([control, questions] {
    // The questions close first to free a handler blocked in wait(); then Git is told to stop.
    questions->close();
    control->stop();
  });

  GitEnvironment environment;
  // Only a plain pointer is passed; the shared `control` in this function keeps the object alive
  // throughout run_git.
  environment.control = control.get();
  auto progress = std::make_shared<ProgressLines>();
  auto report = std::make_shared<std::string>();
  environment.on_stderr = [out, progress, report](std::string_view chunk) mutable {
    // The size is checked before the append, so the report can pass 64 KiB by the last chunk
    // taken.
    if (report->size() < 64 * 1024) report->append(chunk);
    if (auto line = progress->add(chunk)) {
      out.push_coalesced("progress", Json{{"progress", *line}});
    }
  };
  std::unique_ptr<AskpassServer> asker;
  if (run.quiet) {
    environment.variables = askpass_declining_variables();
  } else {
    auto started = AskpassServer::start([out, questions](const std::string& question) mutable {
      int id = questions->ask();
      // When the question cannot be sent nobody can answer it, so it counts as declined at once
      // instead of blocking Git.
      if (!out.push(Json{{"question", Json{{"id", id}, {"text", utf8::lossy(question)}}}})) {
        return std::optional<std::string>();
      }
      return questions->wait(id);
    });
    // Without a way to ask, Git still runs: credential helpers and ssh-agent need none.
    if (started) {
      asker = std::move(*started);
      environment.variables = asker->variables();
    } else {
      environment.variables = askpass_declining_variables();
    }
  }

  auto result = run_git(run.folder, run.args, environment);
  // Git has ended, so open questions are released before the asker goes, and after the removal an
  // answer finds no run.
  questions->close();
  asker.reset();
  running().remove(out.id());
  if (!result) {
    out.end(result.error());
    return;
  }
  Json done = Json::object();
  // The output is what Git wrote to standard error; its standard output is not sent.
  done["output"] = utf8::lossy(*report);
  out.push(Json{{"done", done}});
  out.end();
}

Result<Json> start_remote(const Args& args, const AppContext& context) {
  if (!context.streams) return fail("Remote operations need the program's window");
  auto operation = parse_remote_operation(args.str("operation"));
  if (!operation) return std::move(operation).take_error();
  auto folder = ensure_git_repository(args.str("root"));
  if (!folder) return std::move(folder).take_error();
  // Fetch and pull ignore this value, so Git is asked about the upstream for a push only.
  bool has_upstream = true;
  std::string remote;
  if (*operation == RemoteOperation::kPush) {
    has_upstream = !trimmed(run_git(*folder, {"rev-parse", "--abbrev-ref", "--symbolic-full-name",
                                              "@{upstream}"}))
                        .empty();
    if (!has_upstream) {
      auto picked = pick_remote(trimmed(run_git(*folder, {"remote"})));
      if (!picked) return fail("This repository has no remote to push to");
      remote = *picked;
    }
  }
  RemoteRun run{*folder, *operation, remote_arguments(*operation, has_upstream, remote),
                args.boolean("quiet")};
  // The run is moved into the callback because this function's locals are gone once it returns.
  return to_reply(context.streams->start(
      [run = std::move(run)](StreamWriter out) { run_remote(run, std::move(out)); }));
}

Result<Json> answer_remote_question(const Args& args, const AppContext&) {
  auto questions = running().find(args.str("stream"));
  if (!questions) return fail("The question is no longer asked");
  int id = 0;
  try {
    // Text that is no number, or one too large for int, throws and gets the same reply as an
    // unknown question.
    id = std::stoi(args.str("id"));
  } catch (...) {
    return fail("The question is no longer asked");
  }
  return to_reply(questions->answer(id, args.optional_str("answer")));
}

}  // namespace

void register_git_remote_commands(CommandTable& table) {
  table.add(
      {"git_remote_start",
       {{"root", ArgType::kString}, {"operation", ArgType::kString}, {"quiet", ArgType::kBoolean}},
       Lane::kGit,
       start_remote});
  table.add({"git_remote_answer",
             {{"stream", ArgType::kString},
              {"id", ArgType::kString},
              {"answer", ArgType::kOptionalString}},
             Lane::kImmediate,
             answer_remote_question});
}

}  // namespace veltrane
