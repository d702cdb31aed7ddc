#include "workspace/file_version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/test_folder.h"
#include "commands/dispatcher.h"
#include "workspace/workspace_commands.h"

namespace veltrane {
namespace {

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(FileVersion, ASaveNeverOverwritesAChangeTheEditorDidNotSee) {
  testing::TestFolder dir;
  std::string path = dir.write("main.py", "print(1)\n");
  CommandTable table;
  register_workspace_commands(table);
  Dispatcher commands(table, AppContext{});
  auto save = [&](const std::string& content, std::optional<std::string> version) {
    Json args = {{"path", path}, {"content", content}};
    if (version) args["expectedVersion"] = *version;
    return commands.call("write_text_file", args);
  };

  auto read = commands.call("read_text_file", {{"path", path}});
  ASSERT_TRUE(read);
  std::string version = (*read)["version"];
  EXPECT_EQ(version, content_version("print(1)\n"));

  // Unchanged on disk: the save goes through, and the new version is the new text's.
  ASSERT_TRUE(save("print(2)\n", version));
  version = commands.call("text_file_version", {{"path", path}}).value();
  EXPECT_EQ(version, content_version("print(2)\n"));

  // Touched without a change of text: still the same version.
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now());
  EXPECT_TRUE(save("print(3)\n", version));
  version = content_version("print(3)\n");

  // Changed by another program: refused, and the other program's text stays.
  dir.write("main.py", "print('theirs')\n");
  auto refused = save("print('mine')\n", version);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kChangedOnDiskText);
  EXPECT_EQ(read_bytes(path), "print('theirs')\n");

  // Deleted meanwhile: refused as well; without a version the save writes whatever is there.
  std::filesystem::remove(path);
  EXPECT_EQ(save("print('mine')\n", version).error(), kChangedOnDiskText);
  EXPECT_EQ(commands.call("text_file_version", {{"path", path}}).value(), "missing");
  ASSERT_TRUE(save("print('mine')\n", std::nullopt));
  EXPECT_EQ(read_bytes(path), "print('mine')\n");
}

}  // namespace
}  // namespace veltrane
