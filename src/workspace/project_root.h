#pragma once

// The project-root check every command that takes a folder runs first.

#include <string>

#include "base/result.h"

namespace veltrane {

// Canonicalises a project folder: the absolute path with every link, "." and ".." resolved.
// Every command that takes a `root` runs this first. The text is not trimmed.
Result<std::string> check_project_root(const std::string& root);

}  // namespace veltrane
