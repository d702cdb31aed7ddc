/*
 * Runs git_commit on real repositories made for each test and compares the result with what Git
 * itself reports afterwards. The tests cover messages that are refused, messages that are accepted
 * after trimming, and commits that Git or a hook turns down. On Windows one skipped test takes
 * their place.
 */
#include "git/git_commit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "git/git_overview.h"
#include "git/git_test_support.h"

namespace veltrane {
namespace {

#ifndef _WIN32

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testing::TestRepository;

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

constexpr char kMessageError[] = "Сообщение коммита должно быть от 1 до 180 символов";

TEST(GitCommit, RefusesBadMessagesAfterTheRepositoryCheck) {
  TestRepository repo;
  repo.write("a.txt", "a");
  repo.git({"add", "a.txt"});
  testing::TestFolder plain;
  // The limit counts characters, not bytes: 180 two-byte letters pass in the next test, 181 do
  // not. In the fourth entry trimming removes the outer spaces and leaves 180 + 1 = 181. The NUL
  // case gives its length, 10, since a plain literal would end at the NUL.
  const std::string bad[] = {
      "",
      " \n\t ",
      repeat("ж", 181),
      " " + repeat("ж", 180) + "x ",
      "line\nbreak",
      "tab\there",
      std::string("nul\0inside", 10),
      "del\x7finside",
      "c1\u0085inside",
      "c1\u009finside",
      "bad \xFF byte",
  };
  for (const auto& message : bad) {
    auto refused = git_commit(repo.str(), message);
    ASSERT_FALSE(refused.ok()) << message;
    EXPECT_EQ(refused.error(), kMessageError) << message;
    auto not_repo = git_commit(plain.str(), message);
    ASSERT_FALSE(not_repo.ok());
    EXPECT_THAT(not_repo.error(), ::testing::StartsWith("fatal: "));
  }
  // a.txt was staged all along, so an empty list proves that no refused message made a commit.
  EXPECT_EQ(repo.git({"rev-list", "--all"}), "");
}

TEST(GitCommit, CommitsTheTrimmedMessage) {
  TestRepository repo;
  struct Case {
    std::string message;
    std::string subject;
  };
  const Case cases[] = {
      {"  word \n", "word"},
      {"\u00a0" + repeat("ж", 180) + "\r\n", repeat("ж", 180)},
      {"keeps\u00a0inner\u2003space", "keeps\u00a0inner\u2003space"},
      {"--amend", "--amend"},
  };
  int n = 0;
  for (const auto& c : cases) {
    repo.write("file" + std::to_string(++n) + ".txt", c.subject);
    repo.git({"add", "--all"});
    auto report = git_commit(repo.str(), c.message);
    ASSERT_TRUE(report.ok()) << c.subject << ": " << report.error();
    EXPECT_THAT(*report, HasSubstr("] " + c.subject + "\n"));
    // %B ends the message with a newline and git log adds another.
    EXPECT_EQ(repo.git({"log", "-1", "--format=%B"}), c.subject + "\n\n");
  }
  // Four cases, four commits: had --amend been taken as an option, it would have replaced the
  // third and left 3.
  EXPECT_EQ(repo.git({"rev-list", "--count", "HEAD"}), "4\n");
}

TEST(GitCommit, GitsRefusalIsTheError) {
  TestRepository repo;
  repo.commit_file("a.txt", "a", "first");
  repo.write("b.txt", "b");
  // Nothing staged: Git explains on standard output and exits 1, so the error text is empty.
  auto nothing = git_commit(repo.str(), "second");
  ASSERT_FALSE(nothing.ok());
  EXPECT_EQ(nothing.error(), "");

  std::string hook =
      repo.write(".git/hooks/pre-commit", "#!/bin/sh\necho 'hook says no' >&2\nexit 1\n");
  ::chmod(hook.c_str(), 0755);
  repo.git({"add", "b.txt"});
  auto refused = git_commit(repo.str(), "second");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "hook says no\n");
}

#else
TEST(GitCommit, NeedsGitForWindows) {
  GTEST_SKIP() << "runs the real git and POSIX shell stand-ins for it: needs git for Windows, "
                  "which Wine does not have";
}
#endif

}  // namespace
}  // namespace veltrane
