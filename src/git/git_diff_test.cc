#include "git/git_diff.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "git/git_test_support.h"

namespace veltrane {
namespace {

#ifndef _WIN32

using ::testing::HasSubstr;
using ::testing::Not;
using testing::TestRepository;

// A repository with one unstaged change (work.txt), one staged change (index.txt), an unchanged
// file, an untracked file and a changed file whose name looks like an option.
class GitDiffTest : public ::testing::Test {
 protected:
  // The four tracked files are committed first, so that each later write to them is a change
  // against a known commit. git add runs after index.txt is rewritten and names that file alone,
  // so no other change is in the index.
  void SetUp() override {
    repo_.commit_file("work.txt", "work 1\n", "work");
    repo_.commit_file("index.txt", "index 1\n", "index");
    repo_.commit_file("same.txt", "same\n", "same");
    repo_.commit_file("sub/-n.txt", "dash 1\n", "dash");
    repo_.write("work.txt", "work 2\n");
    repo_.write("index.txt", "index 2\n");
    repo_.git({"add", "index.txt"});
    repo_.write("sub/-n.txt", "dash 2\n");
    repo_.write("untracked.txt", "new\n");
  }
  TestRepository repo_;
};

TEST_F(GitDiffTest, ShowsTheAskedChanges) {
  struct Case {
    std::optional<std::string> path;
    bool staged;
    std::vector<std::string> shown;
    std::vector<std::string> not_shown;
  };
  const Case cases[] = {
      {std::nullopt, false, {"+work 2", "+dash 2"}, {"index 2"}},
      {std::nullopt, true, {"+index 2"}, {"work 2", "dash 2"}},
      {"work.txt", false, {"diff --git a/work.txt b/work.txt", "-work 1\n+work 2"}, {"dash"}},
      {"index.txt", true, {"+index 2"}, {"work"}},
      {"sub/-n.txt", false, {"+dash 2"}, {"work"}},
  };
  for (const auto& c : cases) {
    auto diff = git_diff(repo_.str(), c.path, c.staged);
    ASSERT_TRUE(diff.ok()) << c.path.value_or("(all)") << ": " << diff.error();
    for (const auto& s : c.shown) EXPECT_THAT(*diff, HasSubstr(s)) << c.path.value_or("(all)");
    for (const auto& s : c.not_shown) {
      EXPECT_THAT(*diff, Not(HasSubstr(s))) << c.path.value_or("(all)");
    }
  }
}

TEST_F(GitDiffTest, NothingToShowGivesTheNoDifferencesText) {
  struct Case {
    std::string path;
    bool staged;
  };
  // Each is empty for its own reason: an untracked file is outside the index, same.txt is
  // unchanged, the change of index.txt is already staged, that of work.txt is not, and missing.txt
  // matches no file.
  const Case cases[] = {
      {"untracked.txt", false}, {"same.txt", false},    {"index.txt", false},
      {"work.txt", true},       {"missing.txt", false},
  };
  for (const auto& c : cases) {
    auto diff = git_diff(repo_.str(), c.path, c.staged);
    ASSERT_TRUE(diff.ok()) << c.path << ": " << diff.error();
    EXPECT_EQ(*diff, "Нет отличий. Для новых файлов сначала добавь их в индекс Git.") << c.path;
  }
}

TEST_F(GitDiffTest, PathsAreReadFromTheProjectFolder) {
  // The path counts from sub, but Git's header names the file from the repository's top folder.
  auto diff = git_diff(repo_.str("sub"), "-n.txt", false);
  ASSERT_TRUE(diff.ok()) << diff.error();
  EXPECT_THAT(*diff, HasSubstr("diff --git a/sub/-n.txt b/sub/-n.txt"));
}

TEST_F(GitDiffTest, GitFailuresAreTheError) {
  auto outside = git_diff(repo_.str(), "../elsewhere.txt", false);
  ASSERT_FALSE(outside.ok());
  EXPECT_THAT(outside.error(), HasSubstr("outside repository"));

  testing::TestFolder plain;
  auto not_repo = git_diff(plain.str(), std::nullopt, false);
  ASSERT_FALSE(not_repo.ok());
  EXPECT_THAT(not_repo.error(), ::testing::StartsWith("fatal: "));
}

// The explicit length 13 covers work.txt (8), the NUL (1) and .bak (4); without it the string
// would end at the NUL and the case would test nothing.
TEST_F(GitDiffTest, APathHoldingNulIsRefused) {
  // Cut at the NUL the path would name work.txt, whose changes would be shown.
  auto diff = git_diff(repo_.str(), std::string("work.txt\0.bak", 13), false);
  ASSERT_FALSE(diff.ok());
  EXPECT_EQ(diff.error(), "file name contained an unexpected NUL byte");
}

TEST(GitDiff, WhiteSpaceOutputIsADiff) {
  // The subcommand is the third argument, after -C and the folder. The repository check gets its
  // true, and the diff gets a space and a newline, which is not empty and so must come back as it
  // is.
  testing::FakeGit fake("if [ \"$3\" = rev-parse ]; then echo true; else printf ' \\n'; fi");
  testing::TestFolder project;
  auto diff = git_diff(project.str(), std::nullopt, false, {fake.search_path()});
  ASSERT_TRUE(diff.ok()) << diff.error();
  EXPECT_EQ(*diff, " \n");
}

#else
TEST(GitDiff, NeedsGitForWindows) {
  GTEST_SKIP() << "runs the real git and POSIX shell stand-ins for it: needs git for Windows, "
                  "which Wine does not have";
}
#endif

}  // namespace
}  // namespace veltrane
