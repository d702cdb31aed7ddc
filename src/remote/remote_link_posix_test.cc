/*
 * Runs the ssh link, the reconnecting session and the whole program against an sshd that the
 * fixture holds. Calls go through a blocking helper that turns a completion into a return value,
 * while stream events are gathered from the shared hub by a receiver that sleeps until the hub
 * wakes it. The tests go from a first connection, with its copy of the program, through refused
 * connections and a dropped one to ssh's own questions, answered through the program's input.
 */
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "lsp/server_process.h"
#include "remote/remote_link.h"
#include "remote/remote_session.h"
#include "remote/test_sshd.h"

namespace veltrane {
namespace {

using namespace std::chrono_literals;

// Gathers what a hub delivers, and waits for it.
class Receiver {
 public:
  // The callback holds a bare `this`, so the destructor takes it out of the hub before the mutex
  // and the condition variable go away. It does no more than set a flag under the lock; the events
  // are fetched by the thread inside wait.
  explicit Receiver(std::shared_ptr<StreamHub> hub) : hub_(std::move(hub)) {
    hub_->set_wake([this] {
      std::lock_guard lock(mutex_);
      woken_ = true;
      changed_.notify_all();
    });
  }
  ~Receiver() { hub_->set_wake(nullptr); }
  // The events of stream `id` so far, and whether it ended; waits until `enough` says so.
  bool wait(const std::string& id,
            const std::function<bool(const std::vector<Json>&, bool)>& enough,
            std::chrono::seconds limit = 20s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      // A take can bring deliveries for several streams, so each is filed under its own id and a
      // later wait for another stream still finds its events.
      for (const auto& delivery : hub_->take(1 << 20)) {
        auto& stream = streams_[delivery.id];
        for (const auto& text : delivery.events) stream.events.push_back(Json::parse(text));
        if (delivery.ended) stream.ended = true;
        if (delivery.error) stream.error = *delivery.error;
      }
      // Asked before sleeping, so events gathered by an earlier wait can satisfy this one at once.
      // An id not seen yet gets an empty entry here, and `enough` then sees no events and false.
      if (enough(streams_[id].events, streams_[id].ended)) return true;
      std::unique_lock lock(mutex_);
      // A wake that came between the take and this lock has left the flag set, so the wait returns
      // at once instead of missing it. False means the deadline passed without a wake.
      if (!changed_.wait_until(lock, deadline, [&] { return woken_; })) return false;
      // Cleared before the next take, so a wake during that take sets it again and brings one more
      // round.
      woken_ = false;
    }
  }
  std::string error(const std::string& id) { return streams_[id].error; }
  const std::vector<Json>& events(const std::string& id) { return streams_[id].events; }

 private:
  struct Stream {
    std::vector<Json> events;
    bool ended = false;
    std::string error;
  };
  std::shared_ptr<StreamHub> hub_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool woken_ = false;
  // Used by the thread that calls wait and not by the hub's callback, so the mutex does not cover
  // it.
  std::map<std::string, Stream> streams_;
};

// Blocks without a time limit until the reply comes. The completion refers to a promise on this
// stack frame, which works because the function leaves only after the reply, or at once when the
// link refused the call and left the completion unrun.
Result<Json> call(RemoteLink& link, const std::string& name, const Json& args) {
  std::promise<Result<Json>> reply;
  Completion done = [&reply](Result<Json> result) { reply.set_value(std::move(result)); };
  if (!link.call(name, args, done)) return fail("not connected");
  return reply.get_future().get();
}

class RemoteLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps GoogleTest from running the test body, which could do nothing
    // without the server.
    ASSERT_TRUE(sshd_.ok())
        << "sshd did not start (openssh-server is installed by the install step)";
    settings_.config_file = sshd_.file("config");
    settings_.executable = VELTRANE_EXECUTABLE;
    std::filesystem::create_directories(sshd_.file("work"));
    std::ofstream(sshd_.file("work/a.txt")) << "hello\n";
  }
  // Returned by value with no port set, so a test can put a port on its own copy.
  SshTarget target() const { return {"", "veltrane-test", std::nullopt, sshd_.file("work")}; }
  // The path holds the program's version, so it has to change together with it.
  std::string copied() const {
    return sshd_.remote_data() + "/veltrane-studio/server/1.0.0/veltrane-studio";
  }

  testing::TestSshd sshd_;
  LinkSettings settings_;
  std::shared_ptr<StreamHub> hub_ = std::make_shared<StreamHub>();
};

TEST_F(RemoteLinkTest, CopiesTheProgramOnceThenServesCallsAndStreams) {
  auto link = RemoteLink::connect(target(), settings_, "r1-", hub_);
  ASSERT_TRUE(link) << link.error();
  // Inode and modification time are kept to show later that the second connection left the same
  // file in place.
  struct stat first {};
  ASSERT_EQ(::stat(copied().c_str(), &first), 0) << "the program was not copied";

  auto read = call(**link, "read_text_file", {{"path", sshd_.file("work/a.txt")}});
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ((*read)["content"], "hello\n");
  // A failing command gives an error for that call alone; the same link serves the calls below.
  auto refused = call(**link, "read_text_file", {{"path", sshd_.file("work/none.txt")}});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("No such file"), std::string::npos) << refused.error();

  // A stream of the remote's, read here under the id the remote gave it.
  Receiver receiver(hub_);
  auto watch = call(**link, "watch_folder_start", {{"root", sshd_.file("work")}});
  ASSERT_TRUE(watch) << watch.error();
  std::string id = watch->get<std::string>();
  // A search backwards from position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(id.rfind("r1-", 0), 0u) << id;
  // The first event shows that the watch is running before b.txt is written.
  ASSERT_TRUE(receiver.wait(id, [](const auto& events, bool) { return !events.empty(); }));
  std::ofstream(sshd_.file("work/b.txt")) << "new\n";
  ASSERT_TRUE(receiver.wait(id, [&](const auto& events, bool) {
    for (const auto& event : events) {
      if (event.dump().find("b.txt") != std::string::npos) return true;
    }
    return false;
  }));
  // Ending it here ends it there.
  EXPECT_TRUE(hub_->end(id));

  // A second connection uses the copy already there.
  auto again = RemoteLink::connect(target(), settings_, "r2-", hub_);
  ASSERT_TRUE(again) << again.error();
  struct stat second {};
  ASSERT_EQ(::stat(copied().c_str(), &second), 0);
  EXPECT_EQ(second.st_ino, first.st_ino);
  EXPECT_EQ(second.st_mtime, first.st_mtime);
}

// The cases fail at different stages of ssh: checking the host's key, logging in, and opening the
// TCP connection. Each error must hold both the link's own words with the host name and ssh's
// reason.
TEST_F(RemoteLinkTest, FailuresToConnectSayWhy) {
  struct Case {
    std::string config;
    int port;
    std::string expected;
  };
  const Case cases[] = {
      {sshd_.file("config_unknown_host"), 0, "Host key verification failed"},
      {sshd_.file("config_other_key"), 0, "Permission denied"},
      {sshd_.file("config"), 1, "Connection refused"},
  };
  for (const auto& c : cases) {
    LinkSettings settings = settings_;
    settings.config_file = c.config;
    SshTarget where = target();
    // 0 stands for no port of its own in the table, so only the last case, with port 1, changes
    // the target.
    if (c.port != 0) where.port = c.port;
    auto link = RemoteLink::connect(where, settings, "r1-", hub_);
    ASSERT_FALSE(link) << c.expected;
    EXPECT_NE(link.error().find("Cannot connect to veltrane-test"), std::string::npos)
        << link.error();
    EXPECT_NE(link.error().find(c.expected), std::string::npos) << link.error();
  }
}

TEST_F(RemoteLinkTest, ALostConnectionIsMadeAgainAndACallMeanwhileWaitsForIt) {
  settings_.control_folder = sshd_.file("control");
  std::filesystem::create_directories(settings_.control_folder);
  auto session = std::make_shared<RemoteSession>(target(), settings_, hub_);
  Receiver receiver(hub_);
  StreamWriter status = hub_->open();
  // run blocks until the session closes, so it is handed to the hub instead of being called here.
  ASSERT_TRUE(hub_->start(status, [session](StreamWriter out) { session->run(out, nullptr); }));
  // Puts a space after each state, so a loss and a return read "connected reconnecting connected
  // ". Each failed try adds another "reconnecting", which is why the later checks search the text
  // instead of comparing all of it.
  auto states = [](const std::vector<Json>& events) {
    std::string all;
    for (const auto& event : events) all += event["state"].get<std::string>() + " ";
    return all;
  };
  ASSERT_TRUE(receiver.wait(
      status.id(), [&](const auto& events, bool) { return states(events) == "connected "; }));

  // The remote end of the connection goes away.
  sshd_.end_connections();
  // The session drops its link before it pushes this state, so a call made now is queued unless a
  // new link is already there.
  ASSERT_TRUE(receiver.wait(status.id(), [&](const auto& events, bool) {
    return states(events).find("reconnecting") != std::string::npos;
  }));

  std::promise<Result<Json>> saved;
  session->call(
      "write_text_file",
      {{"path", sshd_.file("work/a.txt")}, {"content", "kept\n"}, {"expectedVersion", nullptr}},
      [&saved](Result<Json> result) { saved.set_value(std::move(result)); });
  auto result = saved.get_future();
  // The completion may have to wait for a new link, and the first try comes a second after the
  // loss.
  ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
  auto reply = result.get();
  EXPECT_TRUE(reply) << reply.error();
  ASSERT_TRUE(receiver.wait(status.id(), [&](const auto& events, bool) {
    return states(events).find("reconnecting connected") != std::string::npos;
  }));
  std::ifstream in(sshd_.file("work/a.txt"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept\n");
  session->close();
}

// The program itself, headless, opens the folder: ssh starts it again to ask (as its
// SSH_ASKPASS), the question comes out on the folder's stream and the answer goes in as a command.
TEST_F(RemoteLinkTest, SshsQuestionsGoToThePersonAndTheirAnswersBack) {
  // Refusing leaves the host unknown, so "no" goes first and the same question comes again for
  // "yes".
  for (std::string answer : {"no", "yes"}) {
    Json open = {{"uri", "ssh://veltrane-test" + sshd_.file("work")},
                 {"configFile", sshd_.file("config_ask_host")}};
    auto program =
        lsp::ServerProcess::start({VELTRANE_EXECUTABLE, "--data-dir=" + sshd_.file("data"),
                                   "--invoke", "remote_open", open.dump()},
                                  "");
    ASSERT_TRUE(program) << program.error();
    std::string output;
    std::vector<Json> lines;
    // Returns the first line that `wanted` accepts, or none after 30 seconds or at the end of the
    // output. Bytes after the last newline stay in `output` for the next round, since a read can
    // stop in the middle of a line.
    auto read_until = [&](const std::function<bool(const Json&)>& wanted) -> std::optional<Json> {
      auto deadline = std::chrono::steady_clock::now() + 30s;
      while (std::chrono::steady_clock::now() < deadline) {
        for (auto end = output.find('\n'); end != std::string::npos; end = output.find('\n')) {
          // Text that is not JSON becomes a discarded value instead of an exception, and the
          // predicates below do not accept it.
          Json line = Json::parse(output.substr(0, end), nullptr, false);
          output.erase(0, end + 1);
          lines.push_back(line);
          if (wanted(line)) return line;
        }
        std::string more;
        // Closing ends the loop only when the read brought nothing, so bytes that arrive with it
        // are still split into lines.
        if ((*program)->exchange(more, 200ms) == lsp::ServerProcess::Read::kClosed &&
            more.empty()) {
          break;
        }
        output += more;
      }
      return std::nullopt;
    };
    auto stream = read_until([](const Json& line) { return line.is_string(); });
    ASSERT_TRUE(stream) << (*program)->stderr_tail();
    auto question = read_until([](const Json& line) { return line.contains("question"); });
    ASSERT_TRUE(question) << (*program)->stderr_tail();
    EXPECT_NE((*question)["question"]["text"].get<std::string>().find("authenticity"),
              std::string::npos)
        << question->dump();
    Json reply = {{"invoke", "remote_answer"},
                  {"args",
                   {{"stream", *stream},
                    {"id", std::to_string((*question)["question"]["id"].get<int>())},
                    {"answer", answer}}}};
    ASSERT_TRUE((*program)->write(reply.dump() + "\n"));
    if (answer == "no") {
      // Refused: the program ends, saying why.
      read_until([](const Json&) { return false; });
      // The read before this accepts no line, so it drains the output before the exit is awaited.
      int code = (*program)->wait_exit();
      EXPECT_EQ(code, 1);
      EXPECT_NE((*program)->stderr_tail().find("Host key verification failed"), std::string::npos)
          << (*program)->stderr_tail();
      continue;
    }
    // The session's first "connected" event carries the folder; those after a reconnection do not.
    auto connected = read_until([](const Json& line) { return line.contains("folder"); });
    ASSERT_TRUE(connected) << (*program)->stderr_tail();
    EXPECT_EQ((*connected)["folder"]["root"], sshd_.file("work"));
    (*program)->terminate_group();
    (*program)->wait_exit();
  }
}

}  // namespace
}  // namespace veltrane
