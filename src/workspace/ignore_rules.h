#pragma once

// Names the tree and the search leave out (build and tool folders).

#include <string_view>

namespace veltrane {

// True for the build and tool folder names the tree and the search skip at every depth
// ("node_modules", "target", ".git", "dist", "build", ".next", ".venv"), compared with ASCII
// letters case-insensitive and every other byte exact. Applies to files and folders alike.
bool is_ignored_name(std::string_view name);

// The same test on the last component of a path. A path without a last component, or one whose
// last component is not valid UTF-8, is not ignored.
bool is_ignored_entry(std::string_view path);

}  // namespace veltrane
