#pragma once

// The canonical form of an existing path, as a project root or a file given at start is kept.

#include <string>

#include "base/result.h"

namespace veltrane {

// The absolute path with links, "." and ".." resolved (on Windows: the final path, with the
// drive or share as the system spells it and the names as they are on disk, without the "\\?\"
// prefix). A failure is the system's error text.
Result<std::string> canonical_path(const std::string& path);

// Whether an existing path names a folder (links followed). A failure is the system's error text.
Result<bool> is_folder(const std::string& path);

}  // namespace veltrane
