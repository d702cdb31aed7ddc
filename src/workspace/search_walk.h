#pragma once

// The walk every project search takes: depth first in listing order, links never followed, the
// ignored names and the saves' temporary files left out. The capped search, the count of what it
// would read and the whole-tree search all walk with it.

#include <string>
#include <string_view>

#include "base/utf8.h"
#include "workspace/folder_listing.h"
#include "workspace/ignore_rules.h"
#include "workspace/text_file.h"

namespace veltrane {

// A file or folder name as the search shows it: as it is when it is UTF-8, else decoded lossily.
inline std::string search_display_name(std::string_view name) {
  return utf8::is_valid(name) ? std::string(name) : utf8::lossy(name);
}

// Walks `folder` (at `path`, on level `depth`; the root is level 0) down to `max_depth` levels:
// folders on the level past the last are not opened. Before each entry `visitor.stop()` may end
// the walk; `visitor.enter(child_path)` may leave a folder out; every other entry that is not a
// link goes to `visitor.file(folder, folder_path, name, kind)`.
template <class Visitor>
void walk_search_folder(FolderListing& folder, const std::string& path, int depth, int max_depth,
                        Visitor& visitor) {
  if (depth >= max_depth || visitor.stop() || !folder.is_open()) return;
  std::string_view name;
  EntryKind kind;
  while (folder.next(name, kind)) {
    if (visitor.stop()) return;
    if (kind == EntryKind::kLink) continue;
    if (is_ignored_name(name) || is_save_temporary_name(name)) continue;
    if (kind == EntryKind::kFolder) {
      if (depth + 1 >= max_depth) continue;
      std::string child_path = join_path(path, search_display_name(name));
      if (!visitor.enter(child_path)) continue;
      FolderListing child = FolderListing::open_child(folder, name.data());
      walk_search_folder(child, child_path, depth + 1, max_depth, visitor);
      continue;
    }
    visitor.file(folder, path, name, kind);
  }
}

}  // namespace veltrane
