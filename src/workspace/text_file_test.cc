#include "workspace/text_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "base/test_folder.h"
#include "workspace/workspace_test_support.h"

namespace veltrane {
namespace {

using testing::in_child;
using testing::read_bytes;
using testing::repeat;
using testing::TestFolder;

TEST(ReadTextFile, ReadsAndRefusesInTheOrderOfItsChecks) {
  TestFolder dir;
  struct Case {
    std::string path;
    std::string expected_error;  // empty: success
  };
  const Case cases[] = {
      {dir.write("exact.txt", std::string(kEditorSizeLimit, 'a')), ""},
      {dir.write("over.txt", std::string(kEditorSizeLimit + 1, 'a')),
       "File is larger than the 5 MB editor limit"},
      {dir.write("cp1251.txt", "\xcf\xf0\xe8\xe2\xe5\xf2"),
       "This file is not UTF-8 text or cannot be read: stream did not contain valid UTF-8"},
      {dir.str("missing.txt"), "Cannot open file: No such file or directory (os error 2)"},
      {dir.make_folder("folder"), "This is not a file"},
      {dir.write("empty.txt", ""), ""},
  };
  for (const auto& c : cases) {
    auto file = read_text_file(c.path);
    if (c.expected_error.empty()) {
      ASSERT_TRUE(file.ok()) << c.path << ": " << file.error();
      EXPECT_EQ(file->content, read_bytes(c.path));
    } else {
      ASSERT_FALSE(file.ok()) << c.path;
      EXPECT_EQ(file.error(), c.expected_error);
    }
  }
}

TEST(TextFile, KeepsByteOrderMarkAndLineEndsBothWaysAndThePathAsGiven) {
  TestFolder dir;
  const std::string bytes = "\xEF\xBB\xBFline\r\nnext\n";
  std::string path = dir.write("bom.txt", bytes);
  std::string odd_path = dir.str() + "//./bom.txt";
  auto file = read_text_file(odd_path);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->path, odd_path);
  EXPECT_EQ(to_json(*file).dump(), Json({{"path", odd_path}, {"content", bytes}}).dump());
  ASSERT_TRUE(write_text_file(path, file->content).ok());
  EXPECT_EQ(read_bytes(path), bytes);
}

TEST(WriteTextFile, RefusesInTheOrderOfItsChecks) {
  TestFolder dir;
  dir.make_folder("sub");
  struct Case {
    std::string path;
    std::string content;
    std::string expected_error;
  };
  const Case cases[] = {
      {dir.str("big.txt"), repeat("ж", 2'621'441), "File is larger than the 5 MB editor limit"},
      {"bare-name.txt", "x", "Destination directory does not exist"},
      {dir.str("missing/new.txt"), "x", "Destination directory does not exist"},
      {dir.str("sub"), "x", "Destination is a directory"},
      {dir.str("sub/"), "x", "Destination is a directory"},
      {"/", "x", "Destination directory does not exist"},
  };
  for (const auto& c : cases) {
    auto written = write_text_file(c.path, c.content);
    ASSERT_FALSE(written.ok()) << c.path;
    EXPECT_EQ(written.error(), c.expected_error);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "big.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
  EXPECT_FALSE(std::filesystem::exists("bare-name.txt"));
}

TEST(WriteTextFile, WritesExactBytesUpToTheLimit) {
  TestFolder dir;
  std::string path = dir.str("limit.txt");
  ASSERT_TRUE(write_text_file(path, std::string(kEditorSizeLimit, 'z')).ok());
  EXPECT_EQ(std::filesystem::file_size(path), kEditorSizeLimit);
  ASSERT_TRUE(write_text_file(path, "").ok());
  EXPECT_EQ(read_bytes(path), "");
}

TEST(WriteTextFile, ReplacesAtomicallyKeepingModeAndLinks) {
  TestFolder dir;
  std::string target = dir.write("real.txt", "old");
  ::chmod(target.c_str(), 0640);
  std::string link = dir.str("link.txt");
  std::filesystem::create_symlink("real.txt", link);

  ASSERT_TRUE(write_text_file(link, "new through link").ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
  EXPECT_EQ(read_bytes(target), "new through link");
  EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
      << "no temporary file is left behind";
}

TEST(WriteTextFile, InterruptedSaveLeavesTheOldFileWhole) {
  TestFolder dir;
  std::string path = dir.write("keep.txt", "the user's precious text");
  // A file-size limit makes the write fail midway, as a full disk would.
  std::string error = in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto written = write_text_file(path, std::string(1 << 20, 'x'));
    return written.ok() ? std::string("saved") : written.error();
  });
  EXPECT_EQ(error, "Cannot save file: File too large (os error 27)");
  EXPECT_EQ(read_bytes(path), "the user's precious text");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(WriteTextFile, ReadOnlyFileAndReadOnlyFolder) {
  TestFolder dir;
  ::chmod(dir.str().c_str(), 0777);
  std::string locked = dir.write("locked.txt", "old");
  ::chmod(locked.c_str(), 0444);
  std::string folder = dir.make_folder("frozen");
  std::string inside = dir.write("frozen/open.txt", "old");
  ::chmod(inside.c_str(), 0666);
  ::chmod(folder.c_str(), 0555);
  // As an unprivileged user, so that access rights apply even when the tests run as root.
  std::string reply = in_child(
      [&] {
        auto refused = write_text_file(locked, "new");
        auto in_place = write_text_file(inside, "new content");
        return (refused.ok() ? std::string("saved") : refused.error()) + "|" +
               (in_place.ok() ? std::string("saved") : in_place.error());
      },
      /*unprivileged=*/true);
  EXPECT_EQ(reply, "Cannot save file: Permission denied (os error 13)|saved");
  EXPECT_EQ(read_bytes(locked), "old");
  EXPECT_EQ(read_bytes(inside), "new content") << "a folder without room for a new file: in place";
}

}  // namespace
}  // namespace veltrane
