/*
 * Keeps one remote folder reachable over a connection that may drop, and passes on the commands
 * that belong at that folder. The session's run makes the first link and then stays in a loop that
 * replaces each lost one, reporting states and ssh's questions on a single status stream. Calls go
 * to the current link, or into a queue that is sent over the next one. One mutex guards this
 * state, and one condition variable wakes both the loop and a question waiting for its answer. The
 * router holds the current session and closes the one it replaces.
 */
#include "remote/remote_session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>

namespace veltrane {
namespace {

// The first wait before trying again, doubled up to the longest.
constexpr std::chrono::seconds kFirstWait(1);
constexpr std::chrono::seconds kLongestWait(30);

// Each server started in this process gets ids of its own, also after a reconnection.
std::string next_stream_prefix() {
  // Counted up before use, so the first prefix is "r1-". The dash keeps it from also being the
  // start of "r12-".
  static std::atomic<int> servers{0};
  return "r" + std::to_string(++servers) + "-";
}

// The transparent comparison lets a string_view be looked up without building a string.
const std::set<std::string, std::less<>>& folder_commands() {
  static const std::set<std::string, std::less<>> names = {"read_text_file",
                                                           "write_text_file",
                                                           "text_file_version",
                                                           "list_project",
                                                           "search_project",
                                                           "search_project_extent",
                                                           "create_project_entry",
                                                           "run_project_command",
                                                           "stop_project_command",
                                                           "search_all_start",
                                                           "replace_in_files",
                                                           "terminal_start",
                                                           "terminal_run_start",
                                                           "terminal_write",
                                                           "terminal_resize",
                                                           "watch_folder_start",
                                                           "lsp_servers",
                                                           "lsp_start",
                                                           "lsp_send",
                                                           "debug_adapters",
                                                           "debug_start",
                                                           "debug_send"};
  return names;
}

Json state_event(const char* state, const std::string& message = {}) {
  Json event = {{"state", state}};
  if (!message.empty()) event["message"] = message;
  return event;
}

}  // namespace

bool runs_at_folder(std::string_view command) {
  // Git commands are known by their prefix and need no entry in the set; any other command does. A
  // name shorter than four characters is simply compared whole.
  return command.substr(0, 4) == "git_" || folder_commands().count(command) > 0;
}

RemoteSession::RemoteSession(SshTarget target, LinkSettings settings,
                             std::shared_ptr<StreamHub> hub)
    : target_(std::move(target)), settings_(std::move(settings)), hub_(std::move(hub)) {}

RemoteSession::~RemoteSession() { close(); }

Result<std::shared_ptr<RemoteLink>> RemoteSession::connect() {
  LinkSettings settings = settings_;
  // ssh's questions (a password, a passphrase, a new host key) go to the person.
  settings.ask = [weak =
                      weak_from_this()](const std::string& question) -> std::optional<std::string> {
    // Locking keeps the session alive while the question waits; a session already gone declines
    // it.
    auto self = weak.lock();
    return self ? self->ask(question) : std::nullopt;
  };
  return RemoteLink::connect(target_, settings, next_stream_prefix(), hub_);
}

void RemoteSession::run(StreamWriter status, std::function<void()> connected) {
  {
    std::lock_guard lock(mutex_);
    // Set before connecting, because ask declines while there is no status stream.
    status_ = status;
  }
  status.on_cancel([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->close();
  });
  auto link = connect();
  if (!link) {
    status.end(link.error());
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // A close during the connecting found no link to end, so the new one is ended here.
    if (closed_) {
      (*link)->close("The remote folder was closed");
      return;
    }
    link_ = *link;
  }
  watch(*link);
  // The link is set and watched by now, so the callback can already make calls.
  if (connected) connected();
  Json event = state_event("connected");
  event["folder"] = {{"uri", target_.uri()}, {"label", target_.label()}, {"root", target_.path}};
  status.push(event);
  supervise();
  status.end();
}

// Blocks its caller until answer or close wakes it. asked_ holds the id of the open question, and
// answer puts it back to 0, which is how the wait sees that its own question is settled.
std::optional<std::string> RemoteSession::ask(const std::string& question) {
  std::unique_lock lock(mutex_);
  if (closed_ || !status_) return std::nullopt;
  int id = ++last_question_;
  asked_ = id;
  answer_.reset();
  auto status = *status_;
  // An answer that comes during the push is not lost, since the wait looks at asked_ before it
  // sleeps.
  lock.unlock();
  status.push({{"question", {{"id", id}, {"text", question}}}});
  lock.lock();
  // The person has a while to answer; ssh gives up on its own side too.
  bool answered =
      wake_.wait_for(lock, std::chrono::minutes(10), [&] { return closed_ || asked_ != id; });
  // Ten minutes without an answer, or a close, counts as declining.
  if (!answered || closed_) return std::nullopt;
  return std::exchange(answer_, std::nullopt);
}

Status RemoteSession::answer(int id, std::optional<std::string> answer) {
  {
    std::lock_guard lock(mutex_);
    // A second answer to the same question finds asked_ at 0 and is refused.
    if (closed_ || asked_ != id) return fail("The question is no longer asked");
    asked_ = 0;
    answer_ = std::move(answer);
  }
  wake_.notify_all();
  return Ok{};
}

void RemoteSession::watch(const std::shared_ptr<RemoteLink>& link) {
  link->on_lost([weak = weak_from_this()](const std::string& why) {
    if (auto self = weak.lock()) self->reconnect(why);
  });
}

// Runs on the link's thread and does no connecting itself: it drops the link, so that new calls
// are queued, and sets the flag that supervise waits for.
void RemoteSession::reconnect(std::string why) {
  std::optional<StreamWriter> status;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    link_.reset();
    lost_ = true;
    status = status_;
  }
  wake_.notify_all();
  if (status) status->push(state_event("reconnecting", why));
}

// Runs on the session's own thread until it closes: ssh started here ends with this process, not
// with a thread that has finished (the kernel's parent-death signal follows the thread that
// started the child).
void RemoteSession::supervise() {
  while (true) {
    {
      std::unique_lock lock(mutex_);
      // The flag stays set until a new link is in place, so a loss reported before this wait still
      // counts.
      wake_.wait(lock, [&] { return closed_ || lost_; });
      if (closed_) return;
    }
    auto wait = kFirstWait;
    while (true) {
      {
        std::unique_lock lock(mutex_);
        // Only a close cuts this short; other wake-ups leave closed_ false and the wait goes on.
        if (wake_.wait_for(lock, wait, [&] { return closed_; })) return;
      }
      auto link = connect();
      std::optional<StreamWriter> status;
      {
        std::lock_guard lock(mutex_);
        status = status_;
      }
      if (!link) {
        if (status) status->push(state_event("reconnecting", link.error()));
        // The waits run 1, 2, 4, 8, 16 and then 30 seconds, as 32 is cut to the longest. The next
        // loss starts at 1 again.
        wait = std::min(wait * 2, std::chrono::duration_cast<std::chrono::seconds>(kLongestWait));
        continue;
      }
      std::deque<Waiting> waiting;
      {
        std::lock_guard lock(mutex_);
        if (closed_) {
          (*link)->close("The remote folder was closed");
          return;
        }
        link_ = *link;
        lost_ = false;
        // Taken out under the lock but sent after it is released, so no completion runs here with
        // the mutex held.
        waiting.swap(waiting_);
      }
      watch(*link);
      if (status) status->push(state_event("connected"));
      for (auto& call : waiting) {
        // The new link can be lost again before the queue is through. False leaves the completion
        // unrun, so failing it here still runs it once.
        if (!(*link)->call(call.name, call.args, call.done)) {
          call.done(fail("The connection to " + target_.label() + " was lost"));
        }
      }
      break;
    }
  }
}

// The first caller takes the link, the queue and the status out under the lock, and later ones,
// the destructor among them, return at once. Completions run after the lock is released, so they
// may call the session again.
void RemoteSession::close() {
  std::shared_ptr<RemoteLink> link;
  std::deque<Waiting> waiting;
  std::optional<StreamWriter> status;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    link.swap(link_);
    waiting.swap(waiting_);
    status.swap(status_);
  }
  wake_.notify_all();
  for (auto& call : waiting) call.done(fail("The remote folder was closed"));
  if (link) link->close("The remote folder was closed");
  if (status) status->end();
}

void RemoteSession::call(const std::string& name, const Json& args, Completion done) {
  std::shared_ptr<RemoteLink> link;
  {
    std::lock_guard lock(mutex_);
    if (closed_) {
      done(fail("The remote folder was closed"));
      return;
    }
    link = link_;
  }
  // Lost meanwhile: the call waits for the reconnection.
  if (link && link->call(name, args, done)) return;
  std::lock_guard lock(mutex_);
  // Checked again because a close since the first check has already emptied the queue, and a call
  // added after that would get no reply.
  if (closed_) {
    done(fail("The remote folder was closed"));
    return;
  }
  waiting_.push_back({name, args, std::move(done)});
}

// False leaves `done` as it was, so the caller can still use it; true means it was moved to the
// session, which answers for it from then on.
bool RemoteRouter::forward(const std::string& name, const Json& args, Completion& done) {
  if (!runs_at_folder(name)) return false;
  std::shared_ptr<RemoteSession> session;
  {
    std::lock_guard lock(mutex_);
    // The copy keeps this session alive through the call even when set replaces it meanwhile.
    session = session_;
  }
  if (!session) return false;
  session->call(name, args, std::move(done));
  return true;
}

// The new session is in place before the old one is closed, so commands that come during the
// closing go to the new one. With a null session, forward returns false for everything.
void RemoteRouter::set(std::shared_ptr<RemoteSession> session) {
  std::shared_ptr<RemoteSession> before;
  {
    std::lock_guard lock(mutex_);
    before = std::exchange(session_, std::move(session));
  }
  if (before) before->close();
}

}  // namespace veltrane
