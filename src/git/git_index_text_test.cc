/*
 * Checks the index and HEAD lookups against real Git repositories built by each test, except on
 * Windows, where the tests are left out. The tests set the commit, the index and the work tree
 * apart on purpose, so that a text read from the wrong one of the three shows up as a mismatch.
 * They also hold the rule that a missing text is a state in a successful answer, while a path with
 * a zero byte is an error.
 */
#include "git/git_index_text.h"

#include <gtest/gtest.h>

#include "git/git_test_support.h"

namespace veltrane {
namespace {

#ifndef _WIN32

using testing::TestRepository;

TEST(GitIndexText, GivesTheIndexTextOrSaysWhyThereIsNone) {
  TestRepository repo;
  repo.write(".gitignore", "ignored.txt\n");
  // The CRLF and the missing last newline must come back unchanged, which shows that the blob is
  // read without line splitting or trimming.
  repo.commit_file("sub/tracked.txt", "one\r\ntwo", "first");
  repo.write("sub/tracked.txt", "changed in the work tree\n");  // the index still says one, two
  // The explicit length 5 keeps the zero byte: built from the literal alone, the string would end
  // after "GIF".
  repo.commit_file("picture.bin", std::string("GIF\0\x01", 5), "binary");
  // Git would read the leading colon and the star as pathspec syntax, so both this add and the
  // lookup under test need --literal-pathspecs.
  repo.write(":literal*", "colon\n");
  repo.git({"--literal-pathspecs", "add", "--", ":literal*"});
  repo.git({"commit", "-q", "-m", "odd name"});
  repo.write("untracked.txt", "u\n");
  repo.write("ignored.txt", "i\n");
  testing::TestFolder outside;
  outside.write("plain.txt", "p\n");
  struct Case {
    std::string folder;
    std::string path;
    IndexState state;
    std::string text;
    std::string name;
  };
  // The first two rows ask for one file by an absolute path from a subfolder and by a relative
  // path from the top, and expect the same name from the top. The last two differ in where the
  // folder lies: inside the repository with a path outside it, then outside any repository.
  const Case cases[] = {
      {repo.str() + "/sub", repo.str() + "/sub/tracked.txt", IndexState::kText, "one\r\ntwo",
       "sub/tracked.txt"},
      {repo.str(), "sub/tracked.txt", IndexState::kText, "one\r\ntwo", "sub/tracked.txt"},
      {repo.str(), repo.str() + "/picture.bin", IndexState::kBinary, "", "picture.bin"},
      {repo.str(), repo.str() + "/:literal*", IndexState::kText, "colon\n", ":literal*"},
      {repo.str(), repo.str() + "/untracked.txt", IndexState::kNone, "", ""},
      {repo.str(), repo.str() + "/ignored.txt", IndexState::kNone, "", ""},
      {repo.str(), repo.str() + "/gone.txt", IndexState::kNone, "", ""},
      {repo.str(), outside.str() + "/plain.txt", IndexState::kNone, "", ""},
      {outside.str(), outside.str() + "/plain.txt", IndexState::kNone, "", ""},
  };
  for (const auto& c : cases) {
    auto entry = git_index_text(c.folder, c.path);
    ASSERT_TRUE(entry.ok()) << c.path << ": " << entry.error();
    EXPECT_EQ(entry->state, c.state) << c.path;
    EXPECT_EQ(entry->text, c.text) << c.path;
    EXPECT_EQ(entry->name, c.name) << c.path;
  }
  EXPECT_FALSE(git_index_text(repo.str(), std::string("a\0b", 3)).ok());
}

TEST(GitIndexText, ARepositoryWithoutCommitsComparesWithWhatIsAdded) {
  TestRepository repo;
  repo.write("added.txt", "staged text\n");
  repo.git({"add", "added.txt"});
  // The work tree moves on after the add, so the expected text can come only from the index.
  repo.write("added.txt", "staged text\nmore\n");
  repo.write("loose.txt", "x\n");
  auto added = git_index_text(repo.str(), repo.str() + "/added.txt");
  ASSERT_TRUE(added.ok()) << added.error();
  EXPECT_EQ(added->state, IndexState::kText);
  EXPECT_EQ(added->text, "staged text\n");
  auto loose = git_index_text(repo.str(), repo.str() + "/loose.txt");
  ASSERT_TRUE(loose.ok()) << loose.error();
  EXPECT_EQ(loose->state, IndexState::kNone);
}

TEST(GitIndexText, AKnownBlobIsNotReadAgainUntilTheIndexChanges) {
  TestRepository repo;
  repo.commit_file("a.txt", "first\n", "first");
  auto first = git_index_text(repo.str(), "a.txt");
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_EQ(first->state, IndexState::kText);
  ASSERT_FALSE(first->object.empty());

  repo.write("a.txt", "edited in the work tree only\n");
  // The edit was not added, so the index still holds the first blob: the text stays empty, yet the
  // name is filled in, since the entry is looked up before `known` is compared.
  auto same = git_index_text(repo.str(), "a.txt", {}, first->object);
  ASSERT_TRUE(same.ok()) << same.error();
  EXPECT_EQ(same->state, IndexState::kUnchanged);
  EXPECT_EQ(same->text, "");
  EXPECT_EQ(same->object, first->object);
  EXPECT_EQ(same->name, "a.txt");

  // Adding the edit puts a blob with other content, hence another name, into the index, and the
  // old `known` no longer matches.
  repo.git({"add", "a.txt"});
  auto staged = git_index_text(repo.str(), "a.txt", {}, first->object);
  ASSERT_TRUE(staged.ok()) << staged.error();
  EXPECT_EQ(staged->state, IndexState::kText);
  EXPECT_EQ(staged->text, "edited in the work tree only\n");
  EXPECT_NE(staged->object, first->object);

  // A known name that is not the entry's, or a file no longer in the index, is answered in full.
  EXPECT_EQ(git_index_text(repo.str(), "a.txt", {}, "not-an-object")->state, IndexState::kText);
  // --cached drops the index entry but leaves the file on disk. Even the right blob name then
  // gives kNone, because there is no entry to compare it with.
  repo.git({"rm", "-q", "--cached", "a.txt"});
  EXPECT_EQ(git_index_text(repo.str(), "a.txt", {}, staged->object)->state, IndexState::kNone);
}

TEST(GitIndexText, GivesTheTextOfTheLastCommit) {
  TestRepository empty;
  empty.write("a.txt", "a\n");
  empty.git({"add", "a.txt"});
  // The file is staged, but without a commit HEAD names nothing and the listing fails, which is
  // answered as kNone and not as an error.
  auto none = git_head_text(empty.str(), empty.str() + "/a.txt");
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_EQ(none->state, IndexState::kNone);

  TestRepository repo;
  repo.commit_file("dir/a.txt", "committed\n", "first");
  repo.write("dir/a.txt", "staged\n");
  repo.git({"add", "dir/a.txt"});
  repo.write("dir/new.txt", "new\n");
  repo.git({"add", "dir/new.txt"});
  auto head = git_head_text(repo.str() + "/dir", repo.str() + "/dir/a.txt");
  ASSERT_TRUE(head.ok()) << head.error();
  EXPECT_EQ(head->state, IndexState::kText);
  EXPECT_EQ(head->text, "committed\n");
  EXPECT_EQ(head->name, "dir/a.txt");
  // A file that is only staged is in the index but not in HEAD.
  auto added = git_head_text(repo.str(), repo.str() + "/dir/new.txt");
  ASSERT_TRUE(added.ok()) << added.error();
  EXPECT_EQ(added->state, IndexState::kNone);
  // HEAD lists the folder as a tree, not a blob, so it has no text.
  auto folder = git_head_text(repo.str(), repo.str() + "/dir");
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_EQ(folder->state, IndexState::kNone);
}

TEST(GitIndexText, AConflictedFileIsSaidToBeOne) {
  TestRepository repo;
  repo.commit_file("both.txt", "base\n", "base");
  repo.git({"switch", "-q", "-c", "other"});
  repo.commit_file("both.txt", "theirs\n", "theirs");
  repo.git({"switch", "-q", "main"});
  repo.commit_file("both.txt", "ours\n", "ours");
  ChildSpec spec;
  spec.program = "git";
  spec.arguments = {"-C", repo.str(), "merge", "other"};
  // ok() says only that Git ran: a merge that stops on a conflict exits with a code other than 0,
  // and that is expected here.
  ASSERT_TRUE(run_child(spec).ok());
  auto entry = git_index_text(repo.str(), repo.str() + "/both.txt");
  ASSERT_TRUE(entry.ok()) << entry.error();
  EXPECT_EQ(entry->state, IndexState::kConflicted);
  EXPECT_EQ(entry->name, "both.txt");
}

#endif

}  // namespace
}  // namespace veltrane
