/*
 * Joins a folder and a name; an empty folder also gets the separator, so the result then starts
 * with it.
 */
#include "workspace/folder_listing.h"

namespace veltrane {

std::string join_path(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder);
  if (path.empty() || !is_path_separator(path.back())) path.push_back(kPathSeparator);
  path.append(name);
  return path;
}

}  // namespace veltrane
