/*
 * Checks the listing against real folders: the tests build temporary folders, list them through
 * the public call and compare names, relative paths or JSON text. They cover sort order, ignored
 * names and links, path spelling, invalid UTF-8, both limits, unreadable folders and root errors.
 * Expected paths are built from the canonical form of the temporary folder, because the listing
 * resolves the root before it walks. Platform blocks hold what one system alone can show, such as
 * file names that are not Unicode.
 */
#include "workspace/project_tree.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/canonical_path.h"
#include "base/json.h"
#include "base/test_folder.h"
#include "workspace/folder_listing.h"
#include "workspace/workspace_test_support.h"
#ifdef _WIN32
#include "base/system_error.h"
#include "base/wide_text.h"
#endif

namespace veltrane {
namespace {

using testing::TestFolder;

std::string canonical(const TestFolder& dir) { return *canonical_path(dir.str()); }

// A path as JSON text, quoted (Windows paths hold backslashes, which JSON escapes).
std::string json_path(const std::string& path) { return Json(path).dump(); }

std::vector<std::string> names(const std::vector<TreeNode>& nodes) {
  std::vector<std::string> result;
  for (const auto& node : nodes) result.push_back(node.name);
  return result;
}

// Every node's path relative to the root, depth first, folders marked with a trailing "/".
void flatten(const std::vector<TreeNode>& nodes, const std::string& root,
             std::vector<std::string>& out) {
  for (const auto& node : nodes) {
    // rfind with position 0 can match at the start alone, so this asks whether the path begins
    // with the root and a separator. The next step relies on it: it cuts the root's length and one
    // more character.
    EXPECT_EQ(node.path.rfind(join_path(root, ""), 0), 0u) << node.path;
    std::string relative = node.path.substr(root.size() + 1);
    std::replace(relative.begin(), relative.end(), kPathSeparator, '/');
    out.push_back(relative + (node.directory ? "/" : ""));
    flatten(node.children, root, out);
  }
}

std::vector<std::string> flat(const std::vector<TreeNode>& nodes, const std::string& root) {
  std::vector<std::string> out;
  flatten(nodes, root, out);
  return out;
}

std::size_t count_nodes(const std::vector<TreeNode>& nodes) {
  std::size_t total = nodes.size();
  for (const auto& node : nodes) total += count_nodes(node.children);
  return total;
}

TEST(ListProject, OrdersFoldersFirstThenByLowerCaseNameInCodePointOrder) {
  struct Case {
    std::vector<std::string> folders;
    std::vector<std::string> files;
    std::vector<std::string> expected;
  };
  // "Z" has a smaller byte than "a", so "Zeta.md" follows "alpha.md" only because lower-case keys
  // are compared. In code point order я is U+044F and ё is U+0451, so "Ёлка.txt" comes last,
  // although the Russian alphabet puts ё before я.
  const Case cases[] = {
      {{"A", "B"}, {"b.txt", "a.txt"}, {"A", "B", "a.txt", "b.txt"}},
      {{}, {"Zeta.md", "alpha.md"}, {"alpha.md", "Zeta.md"}},
      {{},
       {"Ёлка.txt", "яблоко.txt", "zebra.txt", "Apple.txt"},
       {"Apple.txt", "zebra.txt", "яблоко.txt", "Ёлка.txt"}},
      // A name that is a prefix of another comes first; "." sorts before letters.
      {{}, {"ab", "a.b", "a"}, {"a", "a.b", "ab"}},
      // Full lower-casing: capital sigma and dotted capital I compare as their small forms.
      {{"Σb", "σa"}, {"İx", "ia"}, {"σa", "Σb", "ia", "İx"}},
  };
  for (const auto& c : cases) {
    TestFolder dir;
    for (const auto& folder : c.folders) dir.make_folder(folder);
    for (const auto& file : c.files) dir.write(file, "x");
    auto tree = list_project(dir.str());
    ASSERT_TRUE(tree.ok()) << tree.error();
    EXPECT_EQ(names(*tree), c.expected);
  }
}

// "Target", "DIST" and ".Next" show that case does not matter and that a plain file with an
// ignored name is dropped too. "dist2", "my.git" and ".gitignore" show that the whole name has to
// match.
TEST(ListProject, SkipsIgnoredNamesAndLinksAtEveryDepth) {
  TestFolder outside;
  // Would appear as "src/outside/secret.txt" if the walk went through the link made below.
  outside.write("secret.txt", "x");
  TestFolder dir;
  for (const char* file :
       {"node_modules/pkg/index.js", "Target/debug/app", ".git/HEAD", "DIST", "dist2", "my.git",
        ".gitignore", ".github/ci.yml", "src/build/out.o", "src/.venv/cfg", "src/.Next/x",
        "src/keep.txt", "src/.veltrane-save-0123456789ab.tmp"}) {
    dir.write(file, "x");
  }
#ifndef _WIN32
  // Symbolic links (Windows makes them only with a privilege or in developer mode).
  std::filesystem::create_directory_symlink(outside.path(), dir.path() / "src" / "outside");
  std::filesystem::create_directory_symlink(dir.path() / "src", dir.path() / "src-link");
  std::filesystem::create_symlink(dir.path() / "my.git", dir.path() / "file-link");
  std::filesystem::create_symlink(dir.path() / "missing", dir.path() / "dangling");
#endif

  auto tree = list_project(dir.str());
  ASSERT_TRUE(tree.ok()) << tree.error();
  EXPECT_EQ(flat(*tree, canonical(dir)),
            (std::vector<std::string>{".github/", ".github/ci.yml", "src/", "src/keep.txt",
                                      ".gitignore", "dist2", "my.git"}));
}

TEST(ListProject, NodesCarryCanonicalPathsAndEmptyChildrenForFiles) {
  TestFolder dir;
  dir.write("proj/sub/a.txt", "x");
  dir.write("proj/b.txt", "x");
  // Different spellings of one folder have to give the same node paths: a plain path, one with
  // "..", "." and a trailing slash, and, where links can be made, a link. A link is thus accepted
  // as the root, though links inside the tree are left out.
  std::vector<std::string> given_roots = {dir.str("proj"), dir.str("proj/sub/../.") + "/"};
#ifndef _WIN32
  std::filesystem::create_directory_symlink(dir.path() / "proj", dir.path() / "via-link");
  given_roots.push_back(dir.str("via-link"));
#endif
  std::string root = join_path(canonical(dir), "proj");
  std::string sub = join_path(root, "sub");
  for (const std::string& given : given_roots) {
    auto tree = list_project(given);
    ASSERT_TRUE(tree.ok()) << tree.error();
    // Compared as text, so the order of the keys and the empty children list of a file are checked
    // as well.
    EXPECT_EQ(to_json(*tree).dump(),
              R"([{"name":"sub","path":)" + json_path(sub) + R"(,"directory":true,"children":[)" +
                  R"({"name":"a.txt","path":)" + json_path(join_path(sub, "a.txt")) +
                  R"(,"directory":false,"children":[]}]},)" + R"({"name":"b.txt","path":)" +
                  json_path(join_path(root, "b.txt")) + R"(,"directory":false,"children":[]}])")
        << given;
  }
}

#ifndef _WIN32
// Windows names are UTF-16: every name there is Unicode.
TEST(ListProject, NamesThatAreNotUtf8AreShownWithReplacementCharacters) {
  TestFolder dir;
  // The byte 0xFF never occurs in UTF-8. 0xC3 starts a two-byte character, but "(" cannot continue
  // it, so that byte alone is replaced and the bracket stays.
  dir.write("bad\xff.txt", "x");
  dir.make_folder("f\xc3(");
  auto tree = list_project(dir.str());
  ASSERT_TRUE(tree.ok());
  ASSERT_EQ(tree->size(), 2u);
  EXPECT_EQ((*tree)[0].name, "f\xef\xbf\xbd(");
  EXPECT_EQ((*tree)[1].name, "bad\xef\xbf\xbd.txt");
  EXPECT_EQ((*tree)[1].path, canonical(dir) + "/bad\xef\xbf\xbd.txt");
}

#endif

TEST(ListProject, BudgetOf2500NodesIsSpentDepthFirstInSortOrder) {
  {
    TestFolder dir;
    for (int i = 0; i < 3000; ++i) {
      char name[32];
      // Made in falling order, from f2999 to f0000, so that a listing in creation order would
      // fail. Four digits make byte order equal to number order: the 2,500 names kept are f0000 to
      // f2499.
      std::snprintf(name, sizeof name, "f%04d.txt", 2999 - i);
      dir.write(name, "");
    }
    auto tree = list_project(dir.str());
    ASSERT_TRUE(tree.ok());
    ASSERT_EQ(tree->size(), 2500u);
    EXPECT_EQ(tree->front().name, "f0000.txt");
    EXPECT_EQ(tree->back().name, "f2499.txt");
  }
  {
    // "a" and its 2,498 files use 2,499 nodes: "b" is the last node, listed with empty children
    // although it is not empty, and "c" is left out.
    TestFolder dir;
    for (int i = 0; i < 2498; ++i) dir.write("a/" + std::to_string(i), "");
    dir.write("b/inside.txt", "");
    dir.write("c/inside.txt", "");
    auto tree = list_project(dir.str());
    ASSERT_TRUE(tree.ok());
    EXPECT_EQ(count_nodes(*tree), 2500u);
    EXPECT_EQ(names(*tree), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE((*tree)[1].children.empty());
  }
}

#ifdef _WIN32
// Symbolic links to folders and files are left out, as on Linux; folders deeper than MAX_PATH
// are listed through the long form.
TEST(ListProject, LinksAreLeftOutAndLongPathsListedOnWindows) {
  TestFolder dir;
  dir.write("real/inside.txt", "x");
  std::string deep = "deep";
  // Each step adds 59 characters, so deep has 4 + 5 * 59 = 299, above the 260 of MAX_PATH even
  // before the root is added. It is also six folders, which puts far.txt on level 7, the last one
  // listed.
  for (int i = 0; i < 5; ++i) deep += "/level-" + std::to_string(i) + "-" + std::string(50, 'n');
  dir.write(deep + "/far.txt", "x");
  ASSERT_GT(dir.str(deep).size(), 300u);
  const DWORD unprivileged = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  bool made = ::CreateSymbolicLinkW(to_wide_path(dir.str("folder-link")).c_str(),
                                    to_wide_path(dir.str("real")).c_str(),
                                    SYMBOLIC_LINK_FLAG_DIRECTORY | unprivileged) &&
              ::CreateSymbolicLinkW(to_wide_path(dir.str("file-link.txt")).c_str(),
                                    to_wide_path(dir.str("real/inside.txt")).c_str(), unprivileged);
  // Wine's CreateSymbolicLinkW reports success and makes nothing.
  if (!made || !std::filesystem::exists(dir.path() / "file-link.txt")) {
    std::printf("this system makes no symbolic links here: links are not part of this run\n");
  }
  // Runs with or without the links: without them the two checks for links hold trivially, and the
  // ones for the long path still count.
  auto tree = list_project(dir.str());
  ASSERT_TRUE(tree.ok()) << tree.error();
  std::vector<std::string> listed = flat(*tree, canonical(dir));
  EXPECT_EQ(std::find(listed.begin(), listed.end(), "folder-link/"), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), "file-link.txt"), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), "real/inside.txt"), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), deep + "/far.txt"), listed.end());
}
#endif

TEST(ListProject, DescendsSevenLevels) {
  TestFolder dir;
  // l7 is on the last level, so it is listed with no children, and nothing from l8 down appears.
  dir.write("l1/l2/l3/l4/l5/l6/l7/l8/l9/l10/deep.txt", "x");
  auto tree = list_project(dir.str());
  ASSERT_TRUE(tree.ok());
  EXPECT_EQ(
      flat(*tree, canonical(dir)),
      (std::vector<std::string>{"l1/", "l1/l2/", "l1/l2/l3/", "l1/l2/l3/l4/", "l1/l2/l3/l4/l5/",
                                "l1/l2/l3/l4/l5/l6/", "l1/l2/l3/l4/l5/l6/l7/"}));
}

TEST(ListProject, UnreadableFolderIsListedWithEmptyChildren) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX access rights as an unprivileged user (needs fork)";
#else
  // The listing runs in a child as an unprivileged user, because root reads a folder whatever its
  // mode is. That user must still be able to enter the temporary folder itself, so it is opened to
  // others first.
  TestFolder dir;
  ::chmod(dir.str().c_str(), 0755);
  dir.write("locked/hidden.txt", "x");
  // Comes after the locked folder in sort order, so it shows that the walk goes on.
  dir.write("open/seen.txt", "x");
  ::chmod(dir.str("locked").c_str(), 0);
  std::string reply = testing::in_child(
      [&] {
        // The tree is turned into text in the child, since the reply that comes back is a string.
        auto tree = list_project(dir.str());
        return tree.ok() ? to_json(*tree).dump() : tree.error();
      },
      /*unprivileged=*/true);
  std::string root = canonical(dir);
  EXPECT_EQ(reply, R"([{"name":"locked","path":")" + root +
                       R"(/locked","directory":true,"children":[]},{"name":"open","path":")" +
                       root + R"(/open","directory":true,"children":[{"name":"seen.txt","path":")" +
                       root + R"(/open/seen.txt","directory":false,"children":[]}]}])");
#endif
}

TEST(ListProject, RootFailures) {
  TestFolder dir;
  struct Case {
    std::string root;
    std::string error;
  };
  // The entries are built in order, so file.txt exists by the time the path below it is tried as a
  // root. A file as the root gets its own message; the other cases carry the system's reason.
  const Case cases[] = {
      {dir.write("file.txt", "x"), "Not a directory"},
      {dir.str("missing"), "Cannot open folder: " + testing::missing_file_text()},
      {"", "Cannot open folder: No such file or directory (os error 2)"},
#ifdef _WIN32
      {dir.str("file.txt/inner"), "Cannot open folder: " + windows_error_text(3)},
#else
      {dir.str("file.txt/inner"), "Cannot open folder: Not a directory (os error 20)"},
#endif
  };
  for (const auto& c : cases) {
    auto tree = list_project(c.root);
    ASSERT_FALSE(tree.ok()) << c.root;
    EXPECT_EQ(tree.error(), c.error);
  }
}

}  // namespace
}  // namespace veltrane
