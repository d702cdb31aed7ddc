/*
 * Runs git_stage against real repositories and reads the outcome from `git status`, or from the
 * error text where the path must be refused. On Windows a single skipped test stands in for them
 * all.
 */
#include "git/git_stage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "git/git_overview.h"
#include "git/git_test_support.h"

namespace veltrane {
namespace {

#ifndef _WIN32

using ::testing::HasSubstr;
using testing::TestRepository;

// Returns the two status letters, index first and work tree second, or "(clean)" when Git lists no
// entry. -uall lists the files of an untracked folder one by one, so "sub/inner.txt" can be found
// by its own name.
std::string status_of(const TestRepository& repo, const std::string& path) {
  for (const auto& entry : parse_git_status(repo.git({"status", "--porcelain=v1", "-uall"}))) {
    if (entry.path == path) return entry.status;
  }
  return "(clean)";
}

TEST(GitStage, AddsAndTakesOutOfTheIndex) {
  TestRepository repo;
  repo.commit_file("tracked.txt", "1", "first");
  repo.write("tracked.txt", "2");
  repo.write("new.txt", "n");
  repo.write("-A", "dash");
  struct Step {
    std::string path;
    bool stage;
    std::string expected_status;
  };
  // The steps share one repository and build on each other: "new.txt" has to be staged before it
  // can be taken out, and both files end unstaged, which the checks after the loop rely on.
  const Step steps[] = {
      {"new.txt", true, "A "},      {"new.txt", false, "??"}, {"tracked.txt", true, "M "},
      {"tracked.txt", false, " M"}, {"-A", true, "A "},
  };
  for (const auto& s : steps) {
    auto done = git_stage(repo.str(), s.path, s.stage);
    ASSERT_TRUE(done.ok()) << s.path << ": " << done.error();
    EXPECT_EQ(status_of(repo, s.path), s.expected_status) << s.path << (s.stage ? " +" : " -");
  }
  // "-A" named one file, it was not taken as the option that stages everything.
  EXPECT_EQ(status_of(repo, "new.txt"), "??");
  // Still as its last step left it; an "add -A" would have made it "M ".
  EXPECT_EQ(status_of(repo, "tracked.txt"), " M");
}

// The path is relative to the folder passed in, while status names the file from the top of the
// repository.
TEST(GitStage, PathsAreReadFromTheProjectFolder) {
  TestRepository repo;
  repo.write("sub/inner.txt", "i");
  ASSERT_TRUE(git_stage(repo.str("sub"), "inner.txt", true).ok());
  EXPECT_EQ(status_of(repo, "sub/inner.txt"), "A ");
}

// Had " a.txt " been trimmed, the existing a.txt would have been staged and the call would have
// succeeded. The error has to quote the path with its spaces.
TEST(GitStage, PathsReachGitUnchanged) {
  TestRepository repo;
  repo.commit_file("old.txt", "moved\n", "first");
  repo.write("a.txt", "a");
  repo.git({"mv", "old.txt", "new.txt"});
  // A rename entry as the overview shows it, and a path with spaces around a real name.
  for (const char* path : {"old.txt -> new.txt", " a.txt "}) {
    auto done = git_stage(repo.str(), path, true);
    ASSERT_FALSE(done.ok()) << path;
    EXPECT_THAT(done.error(),
                HasSubstr(std::string("pathspec '") + path + "' did not match any files"));
  }
  EXPECT_EQ(status_of(repo, "a.txt"), "??");
}

// Each path is tried in a repository, in a plain folder and in a missing one. The last two must
// give the folder's error, which shows that the path is looked at only after the repository check.
// U+3000 is a wide space that trimming has to know, and the length 3 keeps "a\0b" from ending at
// its zero byte.
TEST(GitStage, RefusesBlankPathsAfterTheRepositoryCheck) {
  TestRepository repo;
  testing::TestFolder plain;
  for (const std::string& path :
       {std::string(""), std::string("   "), std::string("\t\n\u3000"), std::string("a\0b", 3)}) {
    for (bool stage : {true, false}) {
      auto refused = git_stage(repo.str(), path, stage);
      ASSERT_FALSE(refused.ok());
      EXPECT_EQ(refused.error(), "Некорректный путь");
      auto not_repo = git_stage(plain.str(), path, stage);
      ASSERT_FALSE(not_repo.ok());
      EXPECT_THAT(not_repo.error(), ::testing::StartsWith("fatal: "));
      auto missing = git_stage(plain.str("missing"), path, stage);
      ASSERT_FALSE(missing.ok());
      EXPECT_EQ(missing.error(), "Cannot open folder: No such file or directory (os error 2)");
    }
  }
}

#else
TEST(GitStage, NeedsGitForWindows) {
  GTEST_SKIP() << "runs the real git and POSIX shell stand-ins for it: needs git for Windows, "
                  "which Wine does not have";
}
#endif

}  // namespace
}  // namespace veltrane
