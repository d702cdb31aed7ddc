#pragma once

// The per-user data folder and the subfolders an installed copy prepares at start.

#include <filesystem>

#include "base/result.h"

namespace veltrane {

// The per-user data folder: $XDG_DATA_HOME/dev.veltrane.studio, by default under
// ~/.local/share. Fails when neither XDG_DATA_HOME nor HOME gives an absolute folder.
Result<std::filesystem::path> default_data_folder();

// Makes sure the six subfolders and "settings/app.json" exist. Idempotent; an existing
// "app.json" (file, folder or anything else) is never touched.
Status prepare_data_folders(const std::filesystem::path& data_folder);

// The default content of "settings/app.json".
inline constexpr const char* kDefaultAppJson = "{\n  \"schemaVersion\": 1\n}\n";

}  // namespace veltrane
