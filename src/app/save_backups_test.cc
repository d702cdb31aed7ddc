/*
 * Drives both backup commands through a dispatcher over a temporary data folder, from an empty
 * list to a removed copy.
 */
#include "app/save_backups.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/test_folder.h"
#include "commands/dispatcher.h"

namespace veltrane {
namespace {

TEST(SaveBackups, ListsTheCopiesAnUnfinishedSaveLeftAndDiscardsOnlyThose) {
  testing::TestFolder data;
  CommandTable table;
  register_save_backup_commands(table);
  AppContext context;
  context.data_folder = data.path();
  Dispatcher commands(table, context);
  // The backups folder does not exist yet, and that must read as an empty list, not an error.
  EXPECT_EQ(commands.call("save_backups_list", Json::object()).value(), Json::array());

  std::string copy = data.write("backups/0a1b2c3d4e5f-main.py", "print('old')\n");
  // The bytes FF FE can never occur in UTF-8, so this copy cannot be read as text and is left out
  // of the list.
  data.write("backups/9f8e7d6c5b4a-binary.bin", std::string("\xff\xfe", 2));
  auto listed = commands.call("save_backups_list", Json::object());
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);  // the copy that is not text stays where it is
  EXPECT_EQ((*listed)[0]["name"], "main.py");
  EXPECT_EQ((*listed)[0]["path"], copy);
  EXPECT_EQ((*listed)[0]["content"], "print('old')\n");

  std::string elsewhere = data.write("notes.txt", "keep");
  // Three ways to miss: a file outside the folder, the backups folder itself, and a path that
  // passes through the folder but leaves it again.
  for (const auto& path : {elsewhere, data.str("backups"), data.str("backups/../notes.txt")}) {
    auto refused = commands.call("save_backup_discard", {{"path", path}});
    EXPECT_FALSE(refused) << path;
  }
  EXPECT_TRUE(std::filesystem::exists(elsewhere));
  ASSERT_TRUE(commands.call("save_backup_discard", {{"path", copy}}));
  EXPECT_FALSE(std::filesystem::exists(copy));
}

}  // namespace
}  // namespace veltrane
