/*
 * Runs entry creation against real temporary folders and compares both the reply and what is on
 * disk afterwards. The first two tests cover the name rules, by creating entries and by calling
 * the device-name check directly. The others cover existing names, links, a bad root and missing
 * write permission. Cases that depend on the system branch on kDeviceNamesReserved or are compiled
 * for POSIX alone.
 */
#include "workspace/project_entry.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/canonical_path.h"
#include "base/test_folder.h"
#include "workspace/folder_listing.h"
#include "workspace/text_file.h"
#include "workspace/workspace_test_support.h"

namespace veltrane {
namespace {

using testing::repeat;
using testing::TestFolder;

constexpr const char* kInvalid = "Недопустимое имя файла или папки";
constexpr const char* kExists = "Файл или папка уже существуют";

// Every path under `folder`, relative to it, with "/" between names.
std::vector<std::string> contents(const std::filesystem::path& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // generic_u8string may return char8_t text, so the bytes are copied one by one into a
    // std::string.
    std::u8string relative = entry.path().lexically_relative(folder).generic_u8string();
    paths.emplace_back(relative.begin(), relative.end());
  }
  // Directory iteration has no fixed order, so the paths are sorted to compare equal to a literal
  // list.
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(CreateProjectEntry, AppliesTheNameRule) {
  struct Case {
    std::string name;
    std::string created;  // empty: refused as invalid
  };
  // The limit counts bytes: "ж" takes two, so 64 of them fill exactly 128 and 65 make 130. The
  // explicit length 8 keeps the NUL inside "nul\0byte". The bytes C2 85 are U+0085, a control
  // character, while C2 A0 is U+00A0, just past that range, and it survives because trimming
  // reaches only the ends.
  const Case cases[] = {
      {"  main.py  ", "main.py"},
      {"\u3000notes.md\u00a0", "notes.md"},
      {repeat("a", 128), repeat("a", 128)},
      {repeat("a", 129), ""},
      {repeat("ж", 64), repeat("ж", 64)},
      {repeat("ж", 65), ""},
      {".", ""},
      {"..", ""},
      {"...", ""},
      {".env", ".env"},
      {"notes.", ""},
      {"my notes", "my notes"},
      {"a/b", ""},
      {"a\\b", ""},
      {"what?", ""},
      {"x:y", ""},
      {"a*b", ""},
      {"say\"hi\"", ""},
      {"<tag>", ""},
      {"pipe|line", ""},
      {"tab\there", ""},
      {std::string("nul\0byte", 8), ""},
      {"del\x7f", ""},
      {"c1\xc2\x85x", ""},
      {"c1\xc2\xa0x", "c1\xc2\xa0x"},
      {"   ", ""},
      {"", ""},
      {"../evil", ""},
  };
  for (bool directory : {false, true}) {
    for (const auto& c : cases) {
      // The root sits one level below the folder being listed, so an entry that escaped through
      // "../evil" would show up next to "root".
      TestFolder parent;
      std::string root = parent.make_folder("root");
      auto created = create_project_entry(root, c.name, directory);
      if (c.created.empty()) {
        ASSERT_FALSE(created.ok()) << c.name;
        EXPECT_EQ(created.error(), kInvalid) << c.name;
        // A refusal must also leave the disk as it was, with the empty root alone.
        EXPECT_EQ(contents(parent.path()), std::vector<std::string>{"root"}) << c.name;
        continue;
      }
      ASSERT_TRUE(created.ok()) << c.name << ": " << created.error();
      std::string expected = join_path(*canonical_path(root), c.created);
      // The reply is built on the canonical root, which can differ from the text passed in when
      // the temporary folder lies behind a link.
      EXPECT_EQ(*created, expected);
      EXPECT_EQ(std::filesystem::is_directory(testing::utf8_path(expected)), directory) << c.name;
      EXPECT_EQ(contents(parent.path()), (std::vector<std::string>{"root", "root/" + c.created}));
    }
  }
}

TEST(CreateProjectEntry, KnowsWindowsDeviceNames) {
  // "con .md" loses its extension and then the space, leaving "CON". "COM0" and "COM10" fail
  // because one digit from 1 to 9 is needed. "my.con" is judged by "my" and ".nul" by an empty
  // base, so neither is a device.
  const std::pair<const char*, bool> cases[] = {
      {"CON", true},        {"nul", true},        {"Aux", true},       {"prn.txt", true},
      {"NUL.tar.gz", true}, {"con .md", true},    {"COM1", true},      {"lpt9.log", true},
      {"COM\u00b9", true},  {"conin$", true},     {"CONOUT$.x", true}, {"COM0", false},
      {"COM10", false},     {"LPT", false},       {"console", false},  {"nul_device", false},
      {"my.con", false},    {"CON-notes", false}, {"", false},         {".nul", false},
  };
  for (const auto& [name, device] : cases) EXPECT_EQ(is_windows_device_name(name), device) << name;
}

// Windows would take these for devices: "NUL" made there is no file at all, though creating it
// succeeds. Elsewhere they are ordinary names.
TEST(CreateProjectEntry, RefusesDeviceNamesWhereTheSystemReservesThem) {
  for (const char* name : {"NUL", "con.txt", "Com1", "aux .md"}) {
    TestFolder parent;
    std::string root = parent.make_folder("root");
    auto created = create_project_entry(root, name, false);
    // Branches on the same constant the name check uses, so the expectation follows the platform
    // being built.
    if (kDeviceNamesReserved) {
      ASSERT_FALSE(created.ok()) << name;
      EXPECT_EQ(created.error(), kInvalid) << name;
      EXPECT_EQ(contents(parent.path()), std::vector<std::string>{"root"}) << name;
    } else {
      ASSERT_TRUE(created.ok()) << name << ": " << created.error();
      EXPECT_TRUE(std::filesystem::is_regular_file(testing::utf8_path(*created))) << name;
    }
  }
}

TEST(CreateProjectEntry, CreatesAnEmptyFileOrFolder) {
  TestFolder dir;
  auto file = create_project_entry(dir.str(), "main.py", false);
  ASSERT_TRUE(file.ok());
  // Reading it back through read_text_file shows that the new file opens as text, beyond merely
  // having size zero.
  auto opened = read_text_file(*file);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened->content, "");
  EXPECT_EQ(std::filesystem::file_size(*file), 0u);

  auto folder = create_project_entry(dir.str(), "src", true);
  ASSERT_TRUE(folder.ok());
  EXPECT_TRUE(std::filesystem::is_empty(*folder));
}

TEST(CreateProjectEntry, RefusesWhateverExistsAndNeverLeavesTheRoot) {
  TestFolder outside;
  TestFolder dir;
  dir.write("src", "file content");
  dir.make_folder("lib");
  struct Case {
    std::string name;
    bool directory;
    std::string error;
  };
  // The kind asked for makes no difference: asking for folder "lib" when it exists is refused by
  // the first lookup, before mkdir could report it.
  std::vector<Case> cases = {
      {"src", false, kExists},
      {"src", true, kExists},
      {"lib", true, kExists},
      {"lib", false, kExists},
  };
  std::vector<std::string> expected_contents = {"lib", "src"};
#ifndef _WIN32
  // Symbolic links (Windows makes them only with a privilege or in developer mode).
  std::filesystem::create_symlink(dir.path() / "src", dir.path() / "to-file");
  // A dangling link must not make anything appear where it points.
  std::filesystem::create_symlink(outside.path() / "planted", dir.path() / "dangling");
  cases.push_back({"to-file", false, kExists});
  // The lookup follows the link and finds nothing, so the refusal comes from the system call
  // itself. That is why the text differs from the one for "to-file", whose target exists.
  cases.push_back({"dangling", false, "File exists (os error 17)"});
  cases.push_back({"dangling", true, "File exists (os error 17)"});
  expected_contents = {"dangling", "lib", "src", "to-file"};
#endif
  for (const auto& c : cases) {
    auto created = create_project_entry(dir.str(), c.name, c.directory);
    ASSERT_FALSE(created.ok()) << c.name;
    EXPECT_EQ(created.error(), c.error) << c.name << " " << c.directory;
  }
  // The existing file must keep its bytes, which an open that truncated would have lost.
  EXPECT_EQ(testing::read_bytes(dir.path() / "src"), "file content");
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
  EXPECT_EQ(contents(dir.path()), expected_contents);
}

TEST(CreateProjectEntry, RootIsCheckedFirstAndSystemRefusalsComeAlone) {
  TestFolder dir;
  struct Case {
    std::string root;
    std::string name;
    std::string error;
  };
  // Each name here is invalid too, so getting the root's error proves that the root is checked
  // before the name.
  const Case cases[] = {
      {dir.str("missing"), "a/b", "Cannot open folder: " + testing::missing_file_text()},
      {dir.write("file.txt", ""), "..", "Not a directory"},
  };
  for (const auto& c : cases) {
    auto created = create_project_entry(c.root, c.name, false);
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error(), c.error);
  }

#ifndef _WIN32
  // Access rights as an unprivileged user (POSIX).
  ::chmod(dir.str().c_str(), 0755);
  // The outer folder was just opened to 0755 so that the child can pass through it. Mode 0555 then
  // lets it look names up in here but not add one.
  std::string frozen = dir.make_folder("frozen");
  ::chmod(frozen.c_str(), 0555);
  // Dropping privileges matters because the superuser bypasses the mode bits and would succeed.
  std::string reply = testing::in_child(
      [&] {
        auto file = create_project_entry(frozen, "new.txt", false);
        auto folder = create_project_entry(frozen, "new", true);
        // Both outcomes come back in one string; an unexpected success would show the created path
        // in place of an error.
        return (file.ok() ? *file : file.error()) + "|" + (folder.ok() ? *folder : folder.error());
      },
      /*unprivileged=*/true);
  // Lookup is still allowed in the frozen folder, so these errors come from open and mkdir, with
  // no "Cannot open folder" prefix.
  EXPECT_EQ(reply, "Permission denied (os error 13)|Permission denied (os error 13)");
  EXPECT_TRUE(std::filesystem::is_empty(frozen));
#endif
}

}  // namespace
}  // namespace veltrane
