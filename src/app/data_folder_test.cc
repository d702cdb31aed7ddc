/*
 * Checks the preparation of the data folder and the search for an installed copy's resources, both
 * on real files in a test folder. Each test changes the same folder step by step, so the steps
 * depend on their order.
 */
#include "app/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/install_mode.h"
#include "base/test_folder.h"

namespace veltrane {
namespace {

using testing::read_bytes;
using testing::TestFolder;

TEST(PrepareDataFolders, CreatesTheLayoutOnceAndNeverTouchesAppJson) {
  TestFolder dir;
  auto data = dir.path() / "a" / "dev.veltrane.studio";
  ASSERT_TRUE(prepare_data_folders(data).ok());
  for (const char* name : {"settings", "logs", "backups", "snippets", "extensions", "workspaces"}) {
    EXPECT_TRUE(std::filesystem::is_directory(data / name)) << name;
  }
  auto app_json = data / "settings" / "app.json";
  EXPECT_EQ(read_bytes(app_json), "{\n  \"schemaVersion\": 1\n}\n");
  // 2 bytes for the opening line, 21 for the schemaVersion line and 2 for the closing one; a
  // newline written as two characters would make it longer.
  EXPECT_EQ(std::filesystem::file_size(app_json), 25u);

  // A second run must keep this edited text, where a rewrite would bring the default back.
  dir.write("a/dev.veltrane.studio/settings/app.json", "{\"edited\": true}");
  ASSERT_TRUE(prepare_data_folders(data).ok());
  EXPECT_EQ(read_bytes(app_json), "{\"edited\": true}");

  std::filesystem::remove(app_json);
  std::filesystem::create_directory(app_json);
  ASSERT_TRUE(prepare_data_folders(data).ok()) << "a folder named app.json counts as present";
  EXPECT_TRUE(std::filesystem::is_directory(app_json));
}

TEST(PrepareDataFolders, ReportsTheSubfolderThatCannotBeCreated) {
  TestFolder dir;
  // Writing this file also creates "data", so preparation starts in a folder that already exists.
  dir.write("data/logs", "a file where a folder belongs");
  auto prepared = prepare_data_folders(dir.path() / "data");
  ASSERT_FALSE(prepared.ok());
#ifdef _WIN32
  EXPECT_EQ(prepared.error(), "Cannot create logs: " + windows_error_text(183));  // already exists
#else
  EXPECT_EQ(prepared.error(), "Cannot create logs: File exists (os error 17)");
#endif
  // Subfolders are made in a fixed order and the first failure ends the work: settings comes
  // before logs and stays, backups comes after and is never reached.
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "data" / "settings"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "backups"));
}

TEST(LocateResources, PrefersTheResourcesSubfolderAndIgnoresFolderMarkers) {
  TestFolder dir;
  auto exe = dir.path() / "bin" / "veltrane-studio";
  dir.write("bin/veltrane-studio", "");
  EXPECT_FALSE(locate_resources_for(exe)) << "standalone";

  dir.make_folder("bin/install-mode.json");
  EXPECT_FALSE(locate_resources_for(exe)) << "a folder marker does not count";
  std::filesystem::remove(dir.path() / "bin" / "install-mode.json");

  dir.write("bin/install-mode.json", "");
  EXPECT_EQ(locate_resources_for(exe), dir.path() / "bin");
  // Both places now hold a marker, and the subfolder must win.
  dir.write("bin/resources/install-mode.json", "{}");
  EXPECT_EQ(locate_resources_for(exe), dir.path() / "bin" / "resources");

#ifndef _WIN32
  // Symbolic links need a privilege or developer mode on Windows.
  std::filesystem::create_symlink(dir.path() / "bin" / "resources" / "install-mode.json",
                                  dir.path() / "bin" / "marker-link");
#endif
  // With its marker gone, the resources folder still exists but no longer counts, so the search
  // falls back to the program's own folder.
  std::filesystem::remove(dir.path() / "bin" / "resources" / "install-mode.json");
  EXPECT_EQ(locate_resources_for(exe), dir.path() / "bin");
}

}  // namespace
}  // namespace veltrane
