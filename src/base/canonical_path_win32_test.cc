/*
 * Checks on real files that different spellings of a path reach one canonical form, and that
 * missing paths fail with the expected error number. Expected values are built from the canonical
 * root and not from the folder's own string, since that may be spelled differently from the disk.
 * Each test works in its own TestFolder.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "base/canonical_path.h"
#include "base/test_folder.h"

namespace veltrane {
namespace {

// Windows compares names without regard to case and accepts either separator; the canonical
// form is the one on disk.
TEST(CanonicalPathWindows, SpellingsOfOneFileGiveOneForm) {
  testing::TestFolder dir;
  dir.write("Sub Folder/Файл.txt", "x");
  auto root = canonical_path(dir.str());
  ASSERT_TRUE(root.ok()) << root.error();
  // Stops the test before the index below could read past a shorter result.
  ASSERT_GE(root->size(), 3u);
  EXPECT_EQ((*root)[1], ':') << *root;
  EXPECT_EQ(root->find('/'), std::string::npos) << *root;
  const std::string expected = *root + "\\Sub Folder\\Файл.txt";
  const std::string spellings[] = {
      dir.str() + "\\Sub Folder\\Файл.txt",
      dir.str() + "/Sub Folder/Файл.txt",
      dir.str() + "\\SUB FOLDER\\ФАЙЛ.TXT",
      dir.str() + "\\Sub Folder\\.\\..\\Sub Folder\\Файл.txt",
      "\\\\?\\" + *root + "\\Sub Folder\\Файл.txt",
  };
  for (const std::string& spelling : spellings) {
    auto got = canonical_path(spelling);
    ASSERT_TRUE(got.ok()) << spelling << ": " << got.error();
    EXPECT_EQ(*got, expected) << spelling;
    auto folder = is_folder(spelling);
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_FALSE(*folder) << spelling;
  }
  auto sub = is_folder(dir.str() + "\\sub folder");
  ASSERT_TRUE(sub.ok()) << sub.error();
  EXPECT_TRUE(*sub);
}

TEST(CanonicalPathWindows, MissingPathsGiveTheSystemsText) {
  testing::TestFolder dir;
  // A missing last name gives 2 and a missing folder on the way gives 3; the empty path gets its 2
  // from canonical_path before anything is opened.
  const std::pair<std::string, std::string> cases[] = {
      {dir.str() + "\\missing.txt", " (os error 2)"},
      {dir.str() + "\\missing\\deeper.txt", " (os error 3)"},
      {"", " (os error 2)"},
  };
  for (const auto& [path, ending] : cases) {
    auto got = canonical_path(path);
    ASSERT_FALSE(got.ok()) << path;
    EXPECT_TRUE(got.error().ends_with(ending)) << path << ": " << got.error();
  }
}

}  // namespace
}  // namespace veltrane
