/*
 * Checks the Git commands as a caller meets them: the entries in the table, the replies, the
 * argument lists that reach Git, a save beside a slow commit, and the failure when Git cannot be
 * found. Three of the tests use invoke, which starts the program for one command and gives back
 * its output, error text and exit code. The save test uses one Dispatcher in this process instead,
 * because its two commands have to be under way together. On Windows a single skipped test takes
 * their place.
 */
#include "git/git_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <future>

#include "app/all_commands.h"
#include "app/program_for_tests.h"
#include "commands/dispatcher.h"
#include "git/git_test_support.h"
#include "workspace/project_root.h"

namespace veltrane {
namespace {

#ifndef _WIN32

using ::testing::ElementsAre;
using testing::FakeGit;
using testing::Invocation;
using testing::run_program;
using ::testing::StartsWith;
using testing::TestFolder;
using testing::TestRepository;

Invocation invoke(const std::string& command, const Json& args,
                  std::vector<std::pair<std::string, std::string>> environment = {}) {
  return run_program({"--invoke", command, args.dump()}, std::move(environment));
}

TEST(GitCommands, AreTableEntriesOnTheGitLane) {
  CommandTable table;
  register_git_commands(table);
  // ElementsAre compares the order too, so a command added or moved in the registration has to be
  // added or moved here.
  EXPECT_THAT(
      table.names(),
      ElementsAre("git_overview", "git_diff", "git_stage", "git_commit", "git_branches",
                  "git_switch", "git_create_branch", "git_rename_branch", "git_delete_branch",
                  "git_stash_push", "git_stash_list", "git_stash_action", "git_log",
                  "git_show_commit", "git_file_at", "git_remote_start", "git_remote_answer",
                  "git_blame_start", "git_index_text", "git_head_text", "git_stage_hunks",
                  "git_operation", "git_operation_end"));
  // Answers to Git's questions come while the lane runs the Git that asks them.
  for (const auto& name : table.names()) {
    EXPECT_EQ(table.find(name)->lane, name == "git_remote_answer" ? Lane::kImmediate : Lane::kGit)
        << name;
  }
}

TEST(GitCommands, AnswerThroughInvoke) {
  TestRepository repo;
  repo.write("a.txt", "a\n");
  const std::string root = repo.str();
  struct Step {
    std::string command;
    Json args;
    std::string out;
    std::string err;
  };
  // The steps share one repository and build on each other. a.txt is untracked at first, so the
  // diff finds nothing to show; the blank path is refused and stages nothing; the next step stages
  // the file. The last message holds a newline and is refused, so the repository still has no
  // commit when the loop ends.
  const Step steps[] = {
      {"git_overview",
       {{"root", root}},
       R"({"branch":"main","files":[{"status":"??","path":"a.txt","staged":false}],"log":[],)"
       R"("head":"","upstream":"","ahead":0,"behind":0,"newFolders":[]})"
       "\n",
       ""},
      {"git_diff",
       {{"root", root}, {"path", "a.txt"}, {"staged", false}},
       "\"Нет отличий. Для новых файлов сначала добавь их в индекс Git.\"\n",
       ""},
      {"git_stage", {{"root", root}, {"path", "   "}, {"stage", true}}, "", "Некорректный путь\n"},
      {"git_stage", {{"root", root}, {"path", "a.txt"}, {"stage", true}}, "null\n", ""},
      {"git_commit",
       {{"root", root}, {"message", "a\nb"}},
       "",
       "Сообщение коммита должно быть от 1 до 180 символов\n"},
  };
  for (const auto& s : steps) {
    Invocation reply = invoke(s.command, s.args);
    EXPECT_EQ(reply.out, s.out) << s.command;
    EXPECT_EQ(reply.err, s.err) << s.command;
    EXPECT_EQ(reply.code, s.err.empty() ? 0 : 1) << s.command;
  }
  // This is the first commit that succeeds, hence root-commit in Git's report. The opening quote
  // belongs to the reply, which is a JSON string.
  Invocation commit = invoke("git_commit", {{"root", root}, {"message", " first "}});
  EXPECT_THAT(commit.out, StartsWith("\"[main (root-commit) "));
  repo.write("a.txt", "b\n");
  // A null path counts as no path. The file is tracked by now, so its new text shows up in the
  // diff.
  Invocation diff = invoke("git_diff", {{"root", root}, {"path", nullptr}, {"staged", false}});
  EXPECT_THAT(diff.out, StartsWith("\"diff --git a/a.txt b/a.txt\\n"));
}

TEST(GitCommands, HandGitTheirArgumentListsWithoutPrompting) {
  // The stand-in records each call with the prompt switch it saw; it answers the work-tree check.
  FakeGit fake(
      "printf '%s %s\\n' \"$GIT_TERMINAL_PROMPT\" \"$*\" >> \"${0%/*}/calls\"\n"
      "if [ \"$3\" = rev-parse ]; then echo true; fi");
  TestFolder project;
  const std::string root = project.str();
  // The calls carry the root in the form check_project_root returns, which need not be the text
  // the test started from, so the expected lines are built from r.
  const std::string r = check_project_root(root).value();
  const std::string check = "0 -C " + r + " rev-parse --is-inside-work-tree";
  struct Case {
    std::string command;
    Json args;
    std::vector<std::string> calls;
  };
  // Spaces in a path must survive: "--", the joining space and " -p x" give two spaces in the
  // record. The commit message is trimmed first, so just --amend follows -m.
  const Case cases[] = {
      {"git_overview",
       {{"root", root}},
       {check, "0 -C " + r + " branch --show-current",
        "0 -C " + r + " status --porcelain=v1 -uall --branch",
        "0 -C " + r + " log -8 --date=short --pretty=format:%h  %ad  %s"}},
      {"git_diff",
       {{"root", root}, {"staged", false}},
       {check, "0 -C " + r + " diff --no-ext-diff --no-color"}},
      {"git_diff",
       {{"root", root}, {"path", " -p x"}, {"staged", true}},
       {check, "0 -C " + r + " diff --no-ext-diff --no-color --cached --  -p x"}},
      {"git_stage",
       {{"root", root}, {"path", "-f "}, {"stage", true}},
       {check, "0 -C " + r + " add -- -f "}},
      {"git_stage",
       {{"root", root}, {"path", "-f"}, {"stage", false}},
       {check, "0 -C " + r + " restore --staged -- -f"}},
      {"git_commit",
       {{"root", root}, {"message", "\n  --amend  \n"}},
       {check, "0 -C " + r + " commit -m --amend"}},
  };
  for (const auto& c : cases) {
    Invocation reply =
        invoke(c.command, c.args, {{"PATH", fake.search_path()}, {"GIT_TERMINAL_PROMPT", "1"}});
    EXPECT_EQ(reply.code, 0) << c.command << ": " << reply.err;
    std::string calls = testing::read_bytes(fake.folder().path() / "calls");
    std::filesystem::remove(fake.folder().path() / "calls");
    std::vector<std::string> lines;
    // Each record ends with a newline, so find succeeds on every pass. For "ab\ncd\n" start goes
    // 0, 3, 6 and the loop stops at the size, 6.
    for (std::size_t start = 0, end; start < calls.size(); start = end + 1) {
      end = calls.find('\n', start);
      lines.push_back(calls.substr(start, end - start));
    }
    EXPECT_EQ(lines, c.calls) << c.command;
  }
}

// A pre-commit hook that waits for a mark file: the commit is under way for as long as the test
// wants, and a save of the same project is still answered meanwhile.
TEST(GitCommands, SaveIsNotHeldUpByASlowCommit) {
  TestRepository repo;
  TestFolder marks;
  const std::string mark = marks.str("commit-may-end");
  std::string hook = repo.write(".git/hooks/pre-commit",
                                "#!/bin/sh\nwhile [ ! -e '" + mark + "' ]; do sleep 0.05; done\n");
  ::chmod(hook.c_str(), 0755);
  repo.write("a.txt", "a\n");
  repo.git({"add", "a.txt"});

  Dispatcher dispatcher(build_command_table(), AppContext{});
  std::promise<Result<Json>> commit_reply;
  dispatcher.dispatch("git_commit", {{"root", repo.str()}, {"message", "first"}},
                      [&](Result<Json> reply) { commit_reply.set_value(std::move(reply)); });
  std::promise<Result<Json>> save_reply;
  dispatcher.dispatch("write_text_file", {{"path", repo.str("b.txt")}, {"content", "saved"}},
                      [&](Result<Json> reply) { save_reply.set_value(std::move(reply)); });

  auto save = save_reply.get_future();
  // Generous: only a save stuck behind the hook takes this long.
  bool saved = save.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  // Lets the hook finish before the assertion below can leave the test; otherwise a save that was
  // held up would leave the hook looping.
  marks.write("commit-may-end", "");
  ASSERT_TRUE(saved) << "the save waited for the commit";
  EXPECT_TRUE(save.get().ok());
  EXPECT_EQ(testing::read_bytes(repo.path() / "b.txt"), "saved");
  auto commit = commit_reply.get_future().get();
  ASSERT_TRUE(commit.ok()) << commit.error();
}

TEST(GitCommands, FailWithoutGit) {
  TestRepository repo;
  // An empty folder as the whole PATH hides Git from the program, while the repository above is
  // made before that PATH is handed over.
  TestFolder empty;
  const std::string root = repo.str();
  const std::pair<std::string, Json> calls[] = {
      {"git_overview", {{"root", root}}},
      {"git_diff", {{"root", root}, {"staged", true}}},
      {"git_stage", {{"root", root}, {"path", "a"}, {"stage", true}}},
      {"git_commit", {{"root", root}, {"message", "m"}}},
  };
  for (const auto& [command, args] : calls) {
    Invocation reply = invoke(command, args, {{"PATH", empty.str()}});
    EXPECT_EQ(reply.err, "Git не найден: No such file or directory (os error 2)\n") << command;
    EXPECT_EQ(reply.code, 1) << command;
  }
}

#else
TEST(GitCommands, NeedsGitForWindows) {
  GTEST_SKIP() << "runs the real git and POSIX shell stand-ins for it: needs git for Windows, "
                  "which Wine does not have";
}
#endif

}  // namespace
}  // namespace veltrane
