/*
 * Tests the repository check with the real git on work trees and other folders, then with scripts
 * that print fixed answers. The tables pair each root or script with the exact path or error
 * expected, since callers pass these texts on unchanged.
 */
#include "git/git_repository.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "git/git_test_support.h"
#include "workspace/project_root.h"

namespace veltrane {
namespace {

#ifndef _WIN32

using testing::FakeGit;
using testing::TestFolder;
using testing::TestRepository;

TEST(EnsureGitRepository, GivesTheCanonicalFolderInsideAWorkTree) {
  TestRepository repo;
  repo.make_folder("src/deep");
  TestFolder links;
  ASSERT_EQ(::symlink(repo.str("src").c_str(), links.str("link").c_str()), 0);
  // The temporary folder may itself lie behind a symbolic link, so the expected paths start from
  // its resolved form.
  std::string top = check_project_root(repo.str()).value();
  struct Case {
    std::string root;
    std::string canonical;
  };
  // Both ".." and links must be resolved: "src/deep/.." becomes "/src" under the top folder, and
  // the link's "/deep" becomes "/src/deep".
  const Case cases[] = {
      {repo.str(), top},
      {repo.str("src/deep/.."), top + "/src"},
      {links.str("link") + "/deep", top + "/src/deep"},
  };
  for (const auto& c : cases) {
    auto folder = ensure_git_repository(c.root);
    ASSERT_TRUE(folder.ok()) << c.root << ": " << folder.error();
    EXPECT_EQ(*folder, c.canonical);
  }
}

TEST(EnsureGitRepository, ReportsFoldersThatAreNotWorkTrees) {
  TestRepository repo;
  std::string file = repo.write("a.txt", "a");
  TestFolder outside;
  // Git's own complaint, exactly as it prints it for this folder.
  ChildSpec spec;
  // Running Git directly with the same arguments yields the expected text, so the test does not
  // depend on the wording of the installed Git.
  spec.program = "git";
  spec.arguments = {"-C", check_project_root(outside.str()).value(), "rev-parse",
                    "--is-inside-work-tree"};
  std::string complaint = run_child(spec).value().stderr_bytes;
  ASSERT_NE(complaint, "");
  struct Case {
    std::string root;
    std::string error;
  };
  // Only the first two roots reach Git. The missing folder, the plain file and the empty path
  // already fail the project-root check, each with its own message.
  const Case cases[] = {
      {repo.str(".git"), "В папке нет Git-репозитория"},
      {outside.str(), complaint},
      {repo.str("missing"), "Cannot open folder: No such file or directory (os error 2)"},
      {file, "Not a directory"},
      {"", "Cannot open folder: No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    auto folder = ensure_git_repository(c.root);
    ASSERT_FALSE(folder.ok()) << c.root;
    EXPECT_EQ(folder.error(), c.error) << c.root;
  }
}

TEST(EnsureGitRepository, ReadsGitsAnswerTrimmed) {
  TestFolder project;
  struct Case {
    std::string script;
    bool ok;
    std::string error;
  };
  // Blanks and line feeds around the word are ignored but its case is not, so "True" is refused. A
  // script that fails silently gives an empty error, not the message for a folder without a
  // repository.
  const Case cases[] = {
      {"printf ' true \\n\\n'", true, ""},
      {"echo false", false, "В папке нет Git-репозитория"},
      {"echo True", false, "В папке нет Git-репозитория"},
      {"echo", false, "В папке нет Git-репозитория"},
      {"exit 1", false, ""},
  };
  for (const auto& c : cases) {
    FakeGit fake(c.script);
    auto folder = ensure_git_repository(project.str(), {fake.search_path()});
    ASSERT_EQ(folder.ok(), c.ok) << c.script;
    if (!c.ok) {
      EXPECT_EQ(folder.error(), c.error) << c.script;
    }
  }
  // An empty folder as search path holds no git, so the start itself fails.
  TestFolder empty;
  auto missing = ensure_git_repository(project.str(), {empty.str()});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Git не найден: No such file or directory (os error 2)");
}

#else
TEST(EnsureGitRepository, NeedsGitForWindows) {
  GTEST_SKIP() << "runs the real git and POSIX shell stand-ins for it: needs git for Windows, "
                  "which Wine does not have";
}
#endif

}  // namespace
}  // namespace veltrane
