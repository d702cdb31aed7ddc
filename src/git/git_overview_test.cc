/*
 * Checks the line and status parsers on literal text, the JSON form on a hand-filled struct, and
 * the whole overview on repositories built for each case. TestRepository drives the real git,
 * while FakeGit puts a shell script in its place to make chosen subcommands fail. Entries are
 * flattened to one string each, so one matcher compares status, path, staged flag and order
 * together. On Windows a single skipped test takes the place of all of these.
 */
#include "git/git_overview.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "git/git_test_support.h"

namespace veltrane {
namespace {

#ifndef _WIN32

using ::testing::ElementsAre;
using testing::FakeGit;
using ::testing::MatchesRegex;
using testing::TestRepository;

// Entries as "status|path|staged" for compact comparison.
std::vector<std::string> describe(const std::vector<GitFileEntry>& entries) {
  std::vector<std::string> out;
  // The status keeps both columns with their blanks, so a change that is not staged reads "
  // M|work.txt|-" and a staged addition "A |added.txt|+".
  for (const auto& e : entries) out.push_back(e.status + "|" + e.path + (e.staged ? "|+" : "|-"));
  return out;
}

// Just one carriage return, right before the line feed, is dropped: "in\rside\r\r\n" keeps the
// inner one and the first of the two at its end. Empty text has no lines, but a lone line feed is
// one empty line.
TEST(GitLines, SplitAtLineFeeds) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"one", {"one"}},
      {"one\n", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"a\n\nb\n\n", {"a", "", "b", ""}},
      {"in\rside\r\r\n", {"in\rside\r"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_git_lines(c.text), c.lines) << c.text;
}

// Fourteen lines go in and ten entries come out. Dropped are the line with a status but no path,
// the empty line, "ab", and the "é?" line, whose two-byte letter fills both status columns so that
// the third byte is no blank. The last line counts without a line feed. The staged flag follows
// the index column: set for M, A, R and U, clear for a blank or "?".
TEST(GitStatus, ParsesShortStatusLines) {
  std::string text =
      " M changed.txt\n"
      "M  staged.txt\r\n"
      "MM both.txt\n"
      "A  added.txt\n"
      "?? new folder/file.txt\n"
      "R  old.txt -> new.txt\n"
      " D gone.txt\n"
      "?? \"tab\\there.txt\"\n"
      "?? x\n"
      "?? \n"
      "\n"
      "ab\n"
      "é? skipped\n"
      "UU conflict.txt";
  EXPECT_THAT(describe(parse_git_status(text)),
              ElementsAre(" M|changed.txt|-", "M |staged.txt|+", "MM|both.txt|+", "A |added.txt|+",
                          "??|new folder/file.txt|-", "R |old.txt -> new.txt|+", " D|gone.txt|-",
                          "??|\"tab\\there.txt\"|-", "??|x|-", "UU|conflict.txt|+"));
}

TEST(GitStatus, LooksAtTheFirst300LinesOnly) {
  std::string text = "x\n";  // skipped, but counts
  for (int i = 0; i < 350; ++i) text += "?? f" + std::to_string(i) + "\n";
  // The text has 351 lines. The limit counts lines, not entries, so the skipped "x" uses up one of
  // the 300 and f0 to f298 remain.
  auto entries = parse_git_status(text);
  ASSERT_EQ(entries.size(), 299u);
  EXPECT_EQ(entries.front().path, "f0");
  EXPECT_EQ(entries.back().path, "f298");
}

TEST(GitOverview, SerialisesMembersInOrder) {
  // The initialiser follows the declaration order of the struct and stops before `new_folders`,
  // which must still be written, as an empty array.
  GitOverview overview{"main",
                       {{"A ", "a.txt", true}, {"??", "b", false}},
                       {"abc  2024-01-02  x"},
                       "abc",
                       "origin/main",
                       2,
                       1};
  EXPECT_EQ(to_json(overview).dump(),
            R"({"branch":"main","files":[{"status":"A ","path":"a.txt","staged":true},)"
            R"({"status":"??","path":"b","staged":false}],"log":["abc  2024-01-02  x"],)"
            R"("head":"abc","upstream":"origin/main","ahead":2,"behind":1,"newFolders":[]})");
}

TEST(GitOverview, RepositoryWithoutCommits) {
  TestRepository repo;
  repo.write("top.txt", "t");
  // The file lies two folders deep in an untracked folder; the overview must list the file itself,
  // not the collapsed "new/" that Git shows by default.
  repo.write("new/deep/file.txt", "f");
  auto overview = git_overview(repo.str());
  ASSERT_TRUE(overview.ok()) << overview.error();
  EXPECT_EQ(overview->branch, "main");
  EXPECT_THAT(describe(overview->files), ElementsAre("??|new/deep/file.txt|-", "??|top.txt|-"));
  // `git log` fails before the first commit, and that must leave the log empty instead of failing
  // the overview.
  EXPECT_TRUE(overview->log.empty());
}

TEST(GitOverview, StagedAndChangedFilesAndTheLog) {
  TestRepository repo;
  for (int i = 1; i <= 9; ++i) {
    repo.commit_file("n.txt", std::to_string(i), "commit " + std::to_string(i));
  }
  repo.commit_file("both.txt", "1", "both");
  repo.commit_file("old.txt", "moved\n", "old");
  repo.commit_file("work.txt", "1", "work");
  // Staging "2" and then writing "3" makes the file differ from HEAD in the index and again in the
  // work tree, hence "MM".
  repo.write("both.txt", "2");
  repo.git({"add", "both.txt"});
  repo.write("both.txt", "3");
  repo.write("added.txt", "a");
  repo.git({"add", "added.txt"});
  // The content stays the same across the move, so Git reports one rename entry with an arrow
  // instead of a deletion and an addition.
  repo.git({"mv", "old.txt", "new.txt"});
  repo.write("work.txt", "2");

  auto overview = git_overview(repo.str());
  ASSERT_TRUE(overview.ok()) << overview.error();
  EXPECT_EQ(overview->branch, "main");
  EXPECT_THAT(describe(overview->files), ElementsAre("A |added.txt|+", "MM|both.txt|+",
                                                     "R |old.txt -> new.txt|+", " M|work.txt|-"));
  // Twelve commits exist: nine numbered ones, then "both", "old" and "work". The newest eight are
  // those last three and commits 9 down to 5.
  ASSERT_EQ(overview->log.size(), 8u);
  EXPECT_THAT(overview->log.front(),
              MatchesRegex("[0-9a-f]{7,}  [0-9]{4}-[0-9]{2}-[0-9]{2}  work"));
  EXPECT_THAT(overview->log.back(), MatchesRegex(".*  commit 5"));
}

TEST(GitOverview, DetachedHeadHasNoBranch) {
  TestRepository repo;
  repo.commit_file("a.txt", "1", "first");
  repo.commit_file("a.txt", "2", "second");
  // HEAD moves back to the first commit, so the log must start there and leave out "second", which
  // still exists on the branch.
  repo.git({"checkout", "-q", "--detach", "HEAD~1"});
  auto overview = git_overview(repo.str());
  ASSERT_TRUE(overview.ok()) << overview.error();
  EXPECT_EQ(overview->branch, "");
  EXPECT_TRUE(overview->files.empty());
  EXPECT_THAT(overview->log, ElementsAre(MatchesRegex(".*  first")));
}

TEST(GitOverview, KeepsTheFirst300Files) {
  TestRepository repo;
  for (int i = 0; i < 350; ++i) {
    char name[32];
    // The zero padding makes Git's sorted order equal the order of creation; unpadded, f10 would
    // come before f2 and the last name kept would not be f299.
    std::snprintf(name, sizeof name, "f%03d.txt", i);
    repo.write(name, "x");
  }
  auto overview = git_overview(repo.str());
  ASSERT_TRUE(overview.ok()) << overview.error();
  ASSERT_EQ(overview->files.size(), 300u);
  EXPECT_EQ(overview->files.front().path, "f000.txt");
  EXPECT_EQ(overview->files.back().path, "f299.txt");
}

TEST(GitOverview, PathsStayRelativeToTheTopFolder) {
  TestRepository repo;
  repo.write("sub/inner.txt", "i");
  repo.write("outer.txt", "o");
  // The overview is asked for from inside "sub", yet the file beside that folder is listed too,
  // and the inner one keeps its "sub/" prefix.
  auto overview = git_overview(repo.str("sub"));
  ASSERT_TRUE(overview.ok()) << overview.error();
  EXPECT_THAT(describe(overview->files), ElementsAre("??|outer.txt|-", "??|sub/inner.txt|-"));
}

// A folder with nothing tracked in it is named once, besides each of its files; a new file in a
// tracked folder is no new folder. The names are the top folder's, also from a subfolder.
TEST(GitOverview, NamesFoldersOfNewFiles) {
  TestRepository repo;
  repo.commit_file("src/main.c", "int main;\n", "first");
  repo.write("src/.cache/index/a.idx", "a");
  repo.write("src/.cache/b.idx", "b");
  repo.write("src/new.c", "n");
  repo.write("docs/guide/intro.md", "i");
  // The ignore rule keeps build/ out of both lists, although nothing in it is tracked.
  repo.write(".gitignore", "build/\n");
  repo.write("build/out.o", "o");
  for (const std::string& root : {repo.str(), repo.str("src")}) {
    auto overview = git_overview(root);
    ASSERT_TRUE(overview.ok()) << overview.error();
    // Only the topmost new folder is named: "docs/" stands for docs/guide/ as well, and
    // "src/.cache/" for its index folder.
    EXPECT_THAT(overview->new_folders, ElementsAre("docs/", "src/.cache/")) << root;
    EXPECT_THAT(describe(overview->files),
                ElementsAre("??|.gitignore|-", "??|docs/guide/intro.md|-", "??|src/.cache/b.idx|-",
                            "??|src/.cache/index/a.idx|-", "??|src/new.c|-"));
  }
  // Only new files at the top: Git is not asked.
  TestRepository flat;
  flat.write("top.txt", "t");
  auto overview = git_overview(flat.str());
  ASSERT_TRUE(overview.ok()) << overview.error();
  EXPECT_TRUE(overview->new_folders.empty());
}

TEST(GitOverview, BranchAndLogFailuresAreSoftStatusFailureIsNot) {
  testing::TestFolder project;
  // run_git puts "-C" and the folder first, so the subcommand is the script's third argument. The
  // repository check has to pass before the later calls can be tried.
  const std::string answer_rev_parse = "if [ \"$3\" = rev-parse ]; then echo true; exit 0; fi\n";
  FakeGit soft(answer_rev_parse +
               "if [ \"$3\" = status ]; then printf ' M a.txt\\n'; exit 0; fi\n"
               "echo failed >&2; exit 1");
  auto overview = git_overview(project.str(), {soft.search_path()});
  ASSERT_TRUE(overview.ok()) << overview.error();
  EXPECT_EQ(overview->branch, "");
  EXPECT_THAT(describe(overview->files), ElementsAre(" M|a.txt|-"));
  EXPECT_TRUE(overview->log.empty());

  // Here the other calls succeed and only the status call fails, so the error must come from it,
  // with the line feed Git printed.
  FakeGit hard(answer_rev_parse +
               "if [ \"$3\" = status ]; then echo 'fatal: index broken' >&2; exit 128; fi\n"
               "echo ok");
  auto failed = git_overview(project.str(), {hard.search_path()});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "fatal: index broken\n");

  // This call uses the real git on a plain folder, so the repository check already stops it with
  // Git's own message.
  auto outside = git_overview(project.str());
  ASSERT_FALSE(outside.ok());
  EXPECT_THAT(outside.error(), ::testing::StartsWith("fatal: "));
}

#else
TEST(GitLines, NeedsGitForWindows) {
  GTEST_SKIP() << "runs the real git and POSIX shell stand-ins for it: needs git for Windows, "
                  "which Wine does not have";
}
#endif

}  // namespace
}  // namespace veltrane
