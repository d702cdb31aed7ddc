/*
 * Drives a real merge conflict through git_operation and git_operation_end: seen, resolved and
 * continued in one test, aborted in the other. Both start from conflicting_merge, and neither is
 * built on Windows.
 */
#include "git/git_operation.h"

#include <gtest/gtest.h>

#include "git/git_test_support.h"

namespace veltrane {
namespace {

#ifndef _WIN32

using testing::TestRepository;

// A merge of "other" into "main" that stops on a conflict in both.txt.
void conflicting_merge(const TestRepository& repo) {
  repo.commit_file("both.txt", "base\n", "base");
  repo.git({"switch", "-q", "-c", "other"});
  repo.commit_file("both.txt", "theirs\n", "theirs");
  repo.git({"switch", "-q", "main"});
  repo.commit_file("both.txt", "ours\n", "ours");
  ChildSpec spec;
  spec.program = "git";
  spec.arguments = {"-C", repo.str(), "merge", "-q", "other"};
  auto merged = run_child(spec);
  ASSERT_TRUE(merged.ok());
  // A failed ASSERT returns from this helper only, not from the test that called it.
  ASSERT_NE(merged->exit_code, 0);
}

TEST(GitOperation, SaysWhatIsInProgressAndContinuesIt) {
  TestRepository repo;
  conflicting_merge(repo);
  auto stopped = git_operation(repo.str());
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  EXPECT_EQ(stopped->kind, "merge");
  ASSERT_EQ(stopped->conflicts.size(), 1u);
  // Only the end of the path is checked, as Git may spell the top folder differently from
  // repo.str().
  EXPECT_NE(stopped->conflicts[0].find("/both.txt"), std::string::npos);

  EXPECT_FALSE(git_operation_end(repo.str(), "continue").ok());  // still unmerged
  EXPECT_FALSE(git_operation_end(repo.str(), "--exec=x").ok());
  repo.write("both.txt", "theirs\n");
  repo.git({"add", "both.txt"});
  // Adding the file clears its conflict stages, but the merge stays in progress until it is
  // continued.
  auto resolved = git_operation(repo.str());
  ASSERT_TRUE(resolved.ok());
  EXPECT_TRUE(resolved->conflicts.empty());
  auto done = git_operation_end(repo.str(), "continue");
  ASSERT_TRUE(done.ok()) << done.error();
  // %P prints the parents' hashes with spaces between them, so a space means a merge commit.
  EXPECT_EQ(repo.git({"log", "-1", "--format=%P"}).find(' ') != std::string::npos, true);
  auto after = git_operation(repo.str());
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after->kind, "");
  EXPECT_FALSE(git_operation_end(repo.str(), "abort").ok());
}

TEST(GitOperation, AbortsAMerge) {
  TestRepository repo;
  conflicting_merge(repo);
  auto aborted = git_operation_end(repo.str(), "abort");
  ASSERT_TRUE(aborted.ok()) << aborted.error();
  EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
  EXPECT_EQ(git_operation(repo.str())->kind, "");
}

#endif

}  // namespace
}  // namespace veltrane
