#pragma once

// Creating a new empty file or folder directly inside the project folder, with the name rule it
// must pass.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace veltrane {

inline constexpr std::size_t kEntryNameLimit = 128;  // UTF-8 bytes after trimming

// The name rule for new entries, applied to the trimmed name: 1 to 128 bytes, not "." or "..",
// not ending in "." or a space, no control characters and none of \ / : * ? " < > |.
bool is_valid_entry_name(std::string_view name);

inline constexpr const char* kEntryExistsText = "Файл или папка уже существуют";

// Creates one empty file (`directory` false) or one folder directly inside the project folder
// and returns its full path.
Result<std::string> create_project_entry(const std::string& root, const std::string& name,
                                         bool directory);

// Creates an empty file or a folder at `path`, refusing a name that exists (a link to nothing
// among them): an existing file is never opened and a link never followed. A folder that
// appears meanwhile is what was asked for.
Status create_new_entry(const std::string& path, bool directory);

}  // namespace veltrane
