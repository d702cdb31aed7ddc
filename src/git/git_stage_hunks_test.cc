/*
 * Tests hunk staging at two levels: a table of texts for check_hunks alone, then git_stage_hunks
 * against real repositories, where the index is read back with `git show :path`. The repository
 * tests are left out on Windows.
 */
#include "git/git_stage_hunks.h"

#include <gtest/gtest.h>

#include "git/git_test_support.h"

namespace veltrane {
namespace {

// The counts decide each case: "@@ -3,1 +2,0 @@" owes one old line and no new one, so "-gone"
// completes it, while "+d" after a full "@@ -1 +1 @@" is read as a header and refused.
TEST(GitStageHunks, TakesOnlyWellFormedHunks) {
  struct Case {
    std::string hunks;
    bool ok;
  };
  const Case cases[] = {
      {"@@ -1,2 +1,2 @@\n a\n-b\n+c\n", true},
      {"@@ -1 +1 @@\n-b\n+c\n", true},
      {"@@ -0,0 +1 @@\n+new\n", true},
      {"@@ -3,1 +2,0 @@ context\n-gone\n", true},
      {"@@ -1 +1 @@\n-b\n\\ No newline at end of file\n+c\n\\ No newline at end of file\n", true},
      {"@@ -1 +1 @@\n-a\n+b\n@@ -9 +9 @@\n-x\n+y\n", true},
      {"", false},
      {"@@ -1 +1 @@\n-b\n+c", false},                              // no final line end
      {"@@ -1 +1 @@\n-b\n", false},                                // a line short
      {"@@ -1 +1 @@\n-b\n+c\n+d\n", false},                        // a line over
      {"@@ -1 +1 @@\n-b\n+c\n--- a/other\n+++ b/other\n", false},  // another file
      {"diff --git a/x b/x\n@@ -1 +1 @@\n-b\n+c\n", false},        // a header
      {"@@ -1 +1 @@\n-a\n+b\n\\ one\n\\ two\n", false},            // two markers
      {"@@ -x +1 @@\n+b\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(check_hunks(c.hunks).ok(), c.ok) << c.hunks;
}

#ifndef _WIN32

using testing::TestRepository;

TEST(GitStageHunks, StagesOneHunkAndLeavesTheOthers) {
  TestRepository repo;
  repo.commit_file("dir/f.txt", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", "first");
  repo.write("dir/f.txt", "one\n2\n3\n4\n5\n6\n7\n8\n9\nten\n");
  // The second hunk alone, as the editor builds it against the index text.
  auto staged = git_stage_hunks(repo.str() + "/dir", repo.str() + "/dir/f.txt",
                                "@@ -7,4 +7,4 @@\n 7\n 8\n 9\n-10\n+ten\n");
  ASSERT_TRUE(staged.ok()) << staged.error();
  EXPECT_EQ(repo.git({"show", ":dir/f.txt"}), "1\n2\n3\n4\n5\n6\n7\n8\n9\nten\n");
  EXPECT_EQ(repo.git({"diff", "--name-only"}), "dir/f.txt\n");  // the first hunk stays unstaged
  // The work tree is untouched and no patch file is left behind.
  EXPECT_EQ(repo.git({"status", "--porcelain", "--ignored"}), "MM dir/f.txt\n");

  auto stale = git_stage_hunks(repo.str(), repo.str() + "/dir/f.txt", "@@ -1 +1 @@\n-x\n+y\n");
  EXPECT_FALSE(stale.ok());
  // This file was never added, so the call stops at the index lookup.
  auto untracked = git_stage_hunks(repo.str(), repo.str() + "/new.txt", "@@ -0,0 +1 @@\n+n\n");
  EXPECT_FALSE(untracked.ok());
}

// "\r" is part of a line's text and must reach Git intact for " b\r" to match. The marker after
// "-c" says the old last line had no line end; the new one gains "\r\n".
TEST(GitStageHunks, KeepsLineEndsAndTheMissingFinalNewline) {
  TestRepository repo;
  repo.commit_file("crlf.txt", "a\r\nb\r\nc", "first");
  auto staged = git_stage_hunks(repo.str(), repo.str() + "/crlf.txt",
                                "@@ -2,2 +2,2 @@\n b\r\n-c\n\\ No newline at end of file\n+C\r\n");
  ASSERT_TRUE(staged.ok()) << staged.error();
  EXPECT_EQ(repo.git({"show", ":crlf.txt"}), "a\r\nb\r\nC\r\n");
}

#endif

}  // namespace
}  // namespace veltrane
