// Branches, stashes, history and the remote operations against real repositories: a bare
// repository as "origin" over file://, with clones standing in for colleagues.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/program_for_tests.h"
#include "commands/dispatcher.h"
#include "git/askpass.h"
#include "git/git_blame.h"
#include "git/git_branches.h"
#include "git/git_commands.h"
#include "git/git_history.h"
#include "git/git_overview.h"
#include "git/git_remote.h"
#include "git/git_stash.h"
#include "git/git_test_support.h"
#include "streams/stream_hub.h"

namespace veltrane {
namespace {

using ::testing::HasSubstr;
using testing::TestFolder;
using testing::TestRepository;
using namespace std::chrono_literals;

// The first piece has no line end, so it is held back. The second completes the 45% line and
// brings a whole 100% line, and only the latest of the two is returned. A lone "\r\n" makes blank
// lines only, which give nothing.
TEST(GitRemoteWords, ProgressLinesArriveWholeHoweverGitCutsThem) {
  ProgressLines lines;
  EXPECT_EQ(lines.add("Receiving obj"), std::nullopt);
  EXPECT_EQ(lines.add("ects:  45% (9/20)\rReceiving objects: 100% (20/20)\r"),
            "Receiving objects: 100% (20/20)");
  EXPECT_EQ(lines.add("\r\n"), std::nullopt);
  EXPECT_EQ(lines.add("To file:///x\n"), "To file:///x");
}

// "origin" wins wherever it stands in the list; otherwise the first name is taken, and an empty
// list gives none. The flag passed to remote_arguments tells whether the branch has an upstream:
// with false, the push names the remote and sets it.
TEST(GitRemoteWords, PushSetsTheUpstreamOnTheRemoteItPicks) {
  EXPECT_EQ(pick_remote("upstream\norigin\n"), "origin");
  EXPECT_EQ(pick_remote("mine\nupstream\n"), "mine");
  EXPECT_EQ(pick_remote(""), std::nullopt);
  EXPECT_EQ(remote_arguments(RemoteOperation::kPush, false, "mine"),
            (std::vector<std::string>{"push", "--progress", "--set-upstream", "mine", "HEAD"}));
  EXPECT_EQ(remote_arguments(RemoteOperation::kPush, true, ""),
            (std::vector<std::string>{"push", "--progress"}));
  // The whole text has to be an operation's name, so options cannot ride along with it.
  EXPECT_FALSE(parse_remote_operation("push --force"));
}

// A count that is not mentioned stays 0, and "[gone]" keeps the upstream's name with both counts
// at 0. A line that is not a branch line returns false and leaves the overview at its defaults.
TEST(GitRemoteWords, TheStatusBranchLineTellsUpstreamAndCounts) {
  struct Case {
    const char* line;
    bool read;
    const char* upstream;
    int ahead;
    int behind;
  };
  const Case cases[] = {
      {"## main...origin/main [ahead 3, behind 12]", true, "origin/main", 3, 12},
      {"## main...origin/main [behind 2]", true, "origin/main", 0, 2},
      {"## topic...origin/topic [gone]", true, "origin/topic", 0, 0},
      {"## main...origin/main", true, "origin/main", 0, 0},
      {"## main", true, "", 0, 0},
      {"## No commits yet on main", true, "", 0, 0},
      {"## HEAD (no branch)", true, "", 0, 0},
      {" M a.txt", false, "", 0, 0},
  };
  for (const auto& c : cases) {
    // Made anew for each case, so that no count carries over from the line before.
    GitOverview overview;
    EXPECT_EQ(parse_status_branch_line(c.line, overview), c.read) << c.line;
    EXPECT_EQ(overview.upstream, c.upstream) << c.line;
    EXPECT_EQ(overview.ahead, c.ahead) << c.line;
    EXPECT_EQ(overview.behind, c.behind) << c.line;
  }
}

TEST(GitBlame, GroupsArriveWholeHoweverTheOutputIsCut) {
  const std::string a(40, 'a');
  const std::string z(40, '0');
  // The third group repeats commit `a` without author, time or summary, as Git gives a commit's
  // details only the first time. Its JSON must then leave those keys out.
  const std::string text = a + " 1 1 2\nauthor Ann\nauthor-mail <a@x>\nauthor-time 1700000000\n" +
                           "summary First words\nboundary\nfilename f.txt\n" + z +
                           " 3 3 1\nauthor Not Committed Yet\nauthor-time 1800000000\n" +
                           "summary Version of f.txt from f.txt\nfilename f.txt\n" + a +
                           " 5 4 1\nfilename f.txt\n";
  // Pieces of one byte cut every line and every number, pieces of 7 cut at changing places, and
  // the last size passes everything at once. All three must give the same groups.
  for (std::size_t cut : {std::size_t{1}, std::size_t{7}, text.size()}) {
    std::vector<BlameGroup> groups;
    BlameReader reader([&](BlameGroup group) { groups.push_back(std::move(group)); });
    // substr stops at the end of the text, so the last piece may be shorter than `cut`.
    for (std::size_t at = 0; at < text.size(); at += cut) reader.add(text.substr(at, cut));
    ASSERT_EQ(groups.size(), 3u) << cut;
    EXPECT_EQ(
        to_json(groups[0]).dump(),
        R"({"commit":")" + a +
            R"(","line":1,"count":2,"author":"Ann","time":1700000000,"summary":"First words"})");
    EXPECT_EQ(groups[1].commit, z);
    EXPECT_EQ(groups[1].line, 3);
    EXPECT_EQ(to_json(groups[2]).dump(), R"({"commit":")" + a + R"(","line":4,"count":1})");
  }
}

#ifndef _WIN32

// "origin" as a bare repository with one commit on main and one on feature, and a clone of it.
class RemoteSetup {
 public:
  // The bare repository has to exist before the seed pushes to it, and both branches before the
  // clone fetches. The clone is a TestRepository joined to origin by hand rather than by `git
  // clone`, so it keeps the test committer it needs for commits of its own.
  RemoteSetup() {
    testing::git_in(bare_.str(), {"init", "-q", "--bare", "-b", "main"});
    seed_.git({"remote", "add", "origin", url()});
    seed_.commit_file("a.txt", "one\n", "first");
    seed_.git({"push", "-q", "origin", "main"});
    seed_.git({"switch", "-q", "-c", "feature"});
    seed_.commit_file("a.txt", "feature\n", "on feature");
    seed_.git({"push", "-q", "origin", "feature"});
    // Leaves the seed on main, the branch the clone starts from as well.
    seed_.git({"switch", "-q", "main"});
    clone_.git({"remote", "add", "origin", url()});
    clone_.git({"fetch", "-q", "origin"});
    // No local main exists yet, so Git creates it from origin/main and tracks it. "feature" stays
    // known only as origin/feature, which the branch tests rely on.
    clone_.git({"switch", "-q", "main"});
  }
  std::string url() const { return "file://" + bare_.str(); }
  const TestRepository& clone() const { return clone_; }
  const TestRepository& seed() const { return seed_; }

 private:
  TestFolder bare_;
  TestRepository seed_;
  TestRepository clone_;
};

// Walks one clone through a chain of branch operations in which each step starts from the branch
// the last one left checked out.
TEST(GitBranches, ListSwitchCreateRenameAndDelete) {
  RemoteSetup remote;
  const std::string root = remote.clone().str();
  auto branches = git_branches(root);
  ASSERT_TRUE(branches) << branches.error();
  std::vector<std::string> names;
  for (const auto& b : *branches)
    names.push_back(b.name + (b.remote ? " r" : "") + (b.current ? " *" : ""));
  EXPECT_THAT(names,
              ::testing::UnorderedElementsAre("main *", "origin/main r", "origin/feature r"));
  // Neighbours may be equal, since the setup's commits can fall within the same second.
  for (std::size_t i = 1; i < branches->size(); ++i) {
    EXPECT_GE((*branches)[i - 1].date, (*branches)[i].date) << "the newest commit comes first";
  }

  // A remote-only branch is checked out as a local branch that tracks it.
  ASSERT_TRUE(git_switch(root, "origin/feature", true));
  EXPECT_EQ(remote.clone().git({"branch", "--show-current"}), "feature\n");
  auto overview = git_overview(root);
  ASSERT_TRUE(overview);
  EXPECT_EQ(overview->upstream, "origin/feature");

  // Without a start point the branch begins at the current commit, here that of "feature".
  ASSERT_TRUE(git_create_branch(root, "fix", std::nullopt));
  EXPECT_EQ(remote.clone().git({"rev-parse", "fix"}), remote.clone().git({"rev-parse", "feature"}));
  ASSERT_TRUE(git_create_branch(root, "from-main", std::string("main")));
  // HEAD now equals main, so creating a branch also switches to it. The rename below works on this
  // checked-out branch.
  EXPECT_EQ(remote.clone().git({"rev-parse", "HEAD"}), remote.clone().git({"rev-parse", "main"}));
  ASSERT_TRUE(git_rename_branch(root, "from-main", "renamed"));
  EXPECT_EQ(remote.clone().git({"branch", "--show-current"}), "renamed\n");

  // "fix" holds the feature commit, which main lacks: deleting it asks for force.
  auto refused = git_delete_branch(root, "fix", false);
  // The current branch is "renamed", which stands at main's commit, so Git's merge check fails for
  // "fix".
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error(), HasSubstr("not fully merged"));
  EXPECT_TRUE(git_delete_branch(root, "fix", true));
  EXPECT_EQ(remote.clone().git({"branch", "--list", "fix"}), "");
}

// Some of these names would be options if they reached Git unguarded ("-x", "--orphan"); the
// others break its naming rules: "..", a space, "~" and the ending ".lock". The branch list
// afterwards must hold main alone.
TEST(GitBranches, NamesGitRefusesGiveItsWordsAndChangeNothing) {
  TestRepository repo;
  repo.commit_file("a.txt", "a\n", "first");
  const char* names[] = {"", "   ", "-x", "--orphan", "a..b", "bad name", "x~1", "ends.lock"};
  for (const char* name : names) {
    auto made = git_create_branch(repo.str(), name, std::nullopt);
    ASSERT_FALSE(made) << name;
    EXPECT_THAT(made.error(), HasSubstr("not a valid branch name")) << name;
  }
  EXPECT_EQ(repo.git({"branch", "--format=%(refname:short)"}), "main\n");
  EXPECT_FALSE(git_switch(repo.str(), "--detach", false));
  // Had "--detach" been taken as an option, HEAD would be detached and this output empty.
  EXPECT_EQ(repo.git({"branch", "--show-current"}), "main\n");
}

// Plays the whole way out of a blocked switch: refusal, stash, switch, return and pop, with the
// file contents compared along the way.
TEST(GitBranches, SwitchingOverLocalChangesLosesNothing) {
  RemoteSetup remote;
  const std::string root = remote.clone().str();
  // Creates the local "feature" and goes back to main, so that the later switches need no remote
  // branch.
  ASSERT_TRUE(git_switch(root, "origin/feature", true));
  ASSERT_TRUE(git_switch(root, "main", false));
  remote.clone().write("a.txt", "my unsaved work\n");
  remote.clone().write("new.txt", "new file\n");

  // a.txt differs between the two branches and has local changes, so Git refuses rather than
  // overwrite it.
  auto refused = git_switch(root, "feature", false);
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error(), HasSubstr("would be overwritten"));
  EXPECT_EQ(testing::read_bytes(remote.clone().path() / "a.txt"), "my unsaved work\n");

  // `true` takes the untracked new.txt into the stash too; the end of the test expects it back.
  auto stashed = git_stash_push(root, std::string("before switching"), true);
  ASSERT_TRUE(stashed) << stashed.error();
  ASSERT_TRUE(git_switch(root, "feature", false));
  EXPECT_EQ(testing::read_bytes(remote.clone().path() / "a.txt"), "feature\n");
  // The changes were made on top of main's a.txt, so the pop is done there, where they fit without
  // a conflict.
  ASSERT_TRUE(git_switch(root, "main", false));
  auto stashes = git_stash_list(root);
  ASSERT_TRUE(stashes);
  ASSERT_EQ(stashes->size(), 1u);
  EXPECT_THAT((*stashes)[0].message, HasSubstr("before switching"));
  ASSERT_TRUE(git_stash_action(root, "pop", "0"));
  EXPECT_EQ(testing::read_bytes(remote.clone().path() / "a.txt"), "my unsaved work\n");
  EXPECT_EQ(testing::read_bytes(remote.clone().path() / "new.txt"), "new file\n");
  // A pop removes the entry once it has been applied, so the list ends empty.
  EXPECT_TRUE(git_stash_list(root)->empty());
}

TEST(GitStash, ActionsCheckTheirArguments) {
  TestRepository repo;
  repo.commit_file("a.txt", "a\n", "first");
  // Nothing to stash is a success with Git's own report, and no entry is made. The last pair below
  // depends on that.
  EXPECT_EQ(*git_stash_push(repo.str(), std::nullopt, false), "No local changes to save\n");
  // The first three pairs fail on the index and "clear" on the action. The last passes both checks
  // and fails in Git, as there is no stash 0.
  const std::pair<const char*, const char*> bad[] = {
      {"apply", "-1"}, {"apply", "0; rm"}, {"apply", ""}, {"clear", "0"}, {"apply", "0"}};
  for (const auto& [action, index] : bad) {
    EXPECT_FALSE(git_stash_action(repo.str(), action, index)) << action << " " << index;
  }
}

TEST(GitHistory, FileLogFollowsRenamesAndOldTextsComeWhole) {
  TestRepository repo;
  std::string long_text;
  // 20000 lines come to 208890 bytes: 120000 for "line " and the line ends, and 88890 digits.
  for (int i = 0; i < 20000; ++i) long_text += "line " + std::to_string(i) + "\n";
  repo.commit_file("old.txt", long_text, "add long file");
  repo.git({"mv", "old.txt", "new.txt"});
  repo.git({"commit", "-q", "-m", "rename it"});
  repo.commit_file("new.txt", "short now\n", "shorten");
  repo.commit_file("other.txt", "x\n", "unrelated");

  auto log = git_log(repo.str(), std::string("new.txt"));
  ASSERT_TRUE(log) << log.error();
  // The change, the rename and the first commit; the commit to other.txt is left out.
  ASSERT_EQ(log->size(), 3u);
  EXPECT_EQ((*log)[0].subject, "shorten");
  EXPECT_EQ((*log)[2].subject, "add long file");
  // Each entry carries the name the file had at that commit. git_file_at needs this older name,
  // because new.txt did not exist then.
  EXPECT_EQ((*log)[2].path, "old.txt");
  EXPECT_EQ((*log)[2].author, "Test User");

  auto old = git_file_at(repo.str(), (*log)[2].hash, (*log)[2].path);
  ASSERT_TRUE(old) << old.error();
  EXPECT_EQ(*old, long_text) << "a file longer than a report is not cut";

  auto branch = git_log(repo.str(), std::nullopt);
  ASSERT_TRUE(branch);
  // Without a path the log covers the branch, so the unrelated commit is counted too.
  ASSERT_EQ(branch->size(), 4u);
  EXPECT_EQ((*branch)[0].subject, "unrelated");
  auto shown = git_show_commit(repo.str(), (*branch)[0].hash, std::nullopt);
  ASSERT_TRUE(shown);
  EXPECT_THAT(*shown, HasSubstr("+x\n"));
  EXPECT_THAT(*shown, HasSubstr("Author: Test User"));

  // Git itself would understand "HEAD" as a commit, yet it is refused: callers must pass a hash,
  // as taken from the log. "0123456789abcdefg" fails on its last letter, which is no hex digit.
  for (const char* commit : {"HEAD", "--all", "abc", "abcd efgh", "0123456789abcdefg"}) {
    EXPECT_FALSE(git_show_commit(repo.str(), commit, std::nullopt)) << commit;
    EXPECT_FALSE(git_file_at(repo.str(), commit, "new.txt")) << commit;
  }
  TestRepository empty;
  // `git log` fails on a branch without commits; here that has to come back as an empty list.
  auto none = git_log(empty.str(), std::nullopt);
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());
}

// Remote operations run through the commands, their events gathered as the page would.
class RemoteRuns {
 public:
  RemoteRuns() : dispatcher_(table(), context()) {}
  // Ends the streams before the members go, while the hub and the dispatcher still exist.
  ~RemoteRuns() { hub_->end_all(); }

  // `error` is filled both when the command does not start and when its stream ends with an error.
  // `ended` is set only by the stream's end, so it tells the two apart.
  struct Outcome {
    std::vector<Json> events;
    std::optional<std::string> error;
    bool ended = false;
  };

  // Starts the operation through the dispatcher, then polls the hub until the stream reports its
  // end. Events are parsed and kept in the order they arrive.
  Outcome run(const std::string& root, const std::string& operation) {
    Outcome outcome;
    auto started = dispatcher_.call("git_remote_start",
                                    {{"root", root}, {"operation", operation}, {"quiet", false}});
    if (!started) {
      outcome.error = started.error();
      return outcome;
    }
    // Keeps a hung Git from blocking the test run: after 30 seconds the outcome is returned with
    // `ended` still false.
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!outcome.ended && std::chrono::steady_clock::now() < deadline) {
      auto batch = hub_->take(1 << 20);
      // A short pause when nothing has arrived keeps the loop from spinning.
      if (batch.empty()) std::this_thread::sleep_for(5ms);
      for (const auto& delivery : batch) {
        for (const auto& text : delivery.events) outcome.events.push_back(Json::parse(text));
        if (delivery.ended) {
          outcome.ended = true;
          outcome.error = delivery.error;
        }
      }
    }
    return outcome;
  }

 private:
  CommandTable table() {
    CommandTable commands;
    register_git_commands(commands);
    return commands;
  }
  // The commands get the same hub that run() reads from; with another one their events would never
  // be seen here.
  AppContext context() {
    AppContext made;
    made.streams = hub_;
    return made;
  }
  // Must stay declared before `dispatcher_`: members are built in this order, and context() copies
  // `hub_` while the dispatcher is being made.
  std::shared_ptr<StreamHub> hub_ = std::make_shared<StreamHub>();
  Dispatcher dispatcher_;
};

// Follows one branch through a first push, a colleague's push, a refusal, a fetch, a pull and a
// second push, checking the counts against the upstream on the way.
TEST(GitRemote, PushPullAndTheCountsBetween) {
  RemoteSetup remote;
  RemoteRuns runs;
  const std::string root = remote.clone().str();
  remote.clone().git({"switch", "-q", "-c", "topic"});
  remote.clone().commit_file("b.txt", "b\n", "topic work");

  // A branch without an upstream is pushed to origin and tracks it from then on.
  auto pushed = runs.run(root, "push");
  ASSERT_TRUE(pushed.ended);
  ASSERT_EQ(pushed.error, std::nullopt);
  ASSERT_FALSE(pushed.events.empty());
  EXPECT_TRUE(pushed.events.back().contains("done"));
  EXPECT_EQ(git_overview(root)->upstream, "origin/topic");

  // A colleague pushes to topic; our next commit's push is refused until we pull.
  remote.seed().git({"fetch", "-q", "origin"});
  remote.seed().git({"switch", "-q", "-c", "topic", "origin/topic"});
  remote.seed().commit_file("c.txt", "c\n", "colleague");
  remote.seed().git({"push", "-q", "origin", "topic"});
  remote.clone().commit_file("d.txt", "d\n", "mine");
  auto refused = runs.run(root, "push");
  ASSERT_TRUE(refused.error.has_value());
  // The remote branch holds the colleague's commit, which the clone lacks, so the push is no
  // fast-forward.
  EXPECT_THAT(*refused.error, HasSubstr("[rejected]"));

  auto fetched = runs.run(root, "fetch");
  ASSERT_EQ(fetched.error, std::nullopt);
  auto overview = git_overview(root);
  // The fetch moves only origin/topic. "mine" is then the one commit ahead and "colleague" the one
  // behind.
  EXPECT_EQ(overview->ahead, 1);
  EXPECT_EQ(overview->behind, 1);

  // With commits on both sides Git may refuse to pull until it is told how to join them; this
  // setting chooses a merge.
  remote.clone().git({"config", "pull.rebase", "false"});
  auto pulled = runs.run(root, "pull");
  ASSERT_EQ(pulled.error, std::nullopt) << *pulled.error;
  EXPECT_EQ(testing::read_bytes(remote.clone().path() / "c.txt"), "c\n");
  // Sends "mine" and the merge commit, after which both sides stand at the same commit and both
  // counts are 0.
  ASSERT_EQ(runs.run(root, "push").error, std::nullopt);
  overview = git_overview(root);
  EXPECT_EQ(overview->ahead, 0);
  EXPECT_EQ(overview->behind, 0);
}

// Three failures with different sources: no remote to push to, an operation name that is not
// known, and a connection error in Git's own words.
TEST(GitRemote, UnreachableRemotesSayWhyAndOperationsAreChecked) {
  TestRepository repo;
  repo.commit_file("a.txt", "a\n", "first");
  RemoteRuns runs;
  auto none = runs.run(repo.str(), "push");
  ASSERT_TRUE(none.error.has_value());
  EXPECT_EQ(*none.error, "This repository has no remote to push to");
  auto unknown = runs.run(repo.str(), "gc");
  EXPECT_EQ(unknown.error, "Unknown remote operation: gc");

  // Port 1 on the loopback: nobody listens, the connection is refused at once.
  repo.git({"remote", "add", "origin", "git://127.0.0.1:1/nothing.git"});
  auto refused = runs.run(repo.str(), "fetch");
  ASSERT_TRUE(refused.error.has_value());
  EXPECT_THAT(*refused.error, HasSubstr("Connection refused"));
}

// Starts the askpass server and runs the program as Git would, with the question as its argument
// and the server's variables in its environment. An answer is printed with a line end and exit
// code 0; a declined question prints nothing and exits with 1.
TEST(GitAskpass, AQuestionReachesTheWindowAndItsAnswerGoesBack) {
  std::vector<std::string> asked;
  auto server = AskpassServer::start([&](const std::string& question) {
    asked.push_back(question);
    // An empty optional stands for the user declining.
    return question == "decline" ? std::optional<std::string>() : std::string("s3cret");
  });
  ASSERT_TRUE(server) << server.error();
  auto variables = (*server)->variables();
  auto answered = testing::run_program({"Password for 'http://127.0.0.1': "}, variables);
  EXPECT_EQ(answered.code, 0);
  EXPECT_EQ(answered.out, "s3cret\n");
  auto declined = testing::run_program({"decline"}, variables);
  EXPECT_EQ(declined.code, 1);
  EXPECT_EQ(declined.out, "");

  // A question without the run's token is not passed on.
  for (auto& [name, value] : variables) {
    if (name == "VELTRANE_ASKPASS_TOKEN") value = "wrong";
  }
  auto stranger = testing::run_program({"sneaky"}, variables);
  EXPECT_EQ(stranger.code, 1);
  // Two questions and no third: "sneaky" never got as far as the callback.
  EXPECT_THAT(asked, ::testing::ElementsAre("Password for 'http://127.0.0.1': ", "decline"));

  // Where nobody may be asked, the question is declined at once.
  auto quiet = testing::run_program({"Username: "}, askpass_declining_variables());
  EXPECT_EQ(quiet.code, 1);
}

#endif

}  // namespace
}  // namespace veltrane
