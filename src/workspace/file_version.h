#pragma once

// A file's version as the editor saw it, so that a save never overwrites a change the editor did
// not see: a hash of the bytes and their count. Two texts with the same version are taken as the
// same text.

#include <string>
#include <string_view>

#include "base/result.h"

namespace veltrane {

// What a save refused because the file is no longer what the editor read says.
inline constexpr const char* kChangedOnDiskText =
    "The file changed on disk since the editor read it";

std::string content_version(std::string_view bytes);

// The version of what the file holds now; "missing" when there is no such file.
Result<std::string> disk_version(const std::string& path);

// Fails with kChangedOnDiskText when the file's version is not `expected`.
Status check_disk_version(const std::string& path, const std::string& expected);

}  // namespace veltrane
