/*
 * Walks a checked project root depth first and gives its entries as nested nodes, which can then
 * be turned into JSON. One builder serves one call, and its node budget is shared by all levels,
 * so a folder's subtree is paid for before the next sibling. A level is read to its end and sorted
 * before budget is spent on it, so the cut follows the sort order and not the order in which the
 * system lists entries.
 */
#include "workspace/project_tree.h"

#include <algorithm>
#include <string_view>

#include "base/utf8.h"
#include "workspace/folder_listing.h"
#include "workspace/ignore_rules.h"
#include "workspace/lower_case.h"
#include "workspace/project_root.h"
#include "workspace/text_file.h"

namespace veltrane {
namespace {

struct Listed {
  std::string raw_name;  // as the system gave it, to open the entry
  std::string name;      // the shown name when raw_name is not valid UTF-8, else empty
  std::string key;       // lower-case shown name, compared by bytes (code points)
  EntryKind kind;

  const std::string& shown() const { return name.empty() ? raw_name : name; }
};

class TreeBuilder {
 public:
  std::vector<TreeNode> list_level(FolderListing& folder, const std::string& path, int depth) {
    std::vector<TreeNode> nodes;
    // The root's entries have depth 0, so a folder on level 7 calls with depth 7 and gets no
    // children. A folder that cannot be opened gives an empty list, not an error.
    if (depth == kTreeDepth || budget_ == 0 || !folder.is_open()) return nodes;

    // Links and ignored names are never shown: they are left out before sorting, which keeps
    // the order of the others.
    std::vector<Listed> entries;
    std::string_view raw;
    EntryKind kind;
    while (folder.next(raw, kind)) {
      if (kind == EntryKind::kLink || is_ignored_name(raw) || is_save_temporary_name(raw)) continue;
      Listed entry{std::string(raw), {}, {}, kind};
      if (!utf8::is_valid(raw)) entry.name = utf8::lossy(raw);
      lower_.lower(entry.shown(), entry.key);
      entries.push_back(std::move(entry));
    }
    // Keys can be equal, as for "A" and "a": the stable sort then keeps the order the folder gave.
    std::stable_sort(entries.begin(), entries.end(), [](const Listed& a, const Listed& b) {
      bool a_file = a.kind != EntryKind::kFolder;
      bool b_file = b.kind != EntryKind::kFolder;
      if (a_file != b_file) return b_file;
      return a.key < b.key;
    });

    nodes.reserve(std::min(entries.size(), budget_));
    for (Listed& entry : entries) {
      if (budget_ == 0) break;
      --budget_;
      TreeNode node;
      node.path = join_path(path, entry.shown());
      node.directory = entry.kind == EntryKind::kFolder;
      if (node.directory) {
        // Opened by its raw name, since the shown one may hold replacement characters and name
        // nothing on disk.
        FolderListing child = FolderListing::open_child(folder, entry.raw_name.c_str());
        node.children = list_level(child, node.path, depth + 1);
      }
      // Moved only now: the path and the child listing above still read these strings.
      node.name = entry.name.empty() ? std::move(entry.raw_name) : std::move(entry.name);
      nodes.push_back(std::move(node));
    }
    return nodes;
  }

 private:
  std::size_t budget_ = kTreeNodeBudget;
  LowerCaser lower_;
};

}  // namespace

Json to_json(const TreeNode& node) {
  Json json = Json::object();
  json.get_ref<Json::object_t&>().reserve(4);
  json["name"] = node.name;
  json["path"] = node.path;
  json["directory"] = node.directory;
  json["children"] = to_json(node.children);
  return json;
}

Result<std::vector<TreeNode>> list_project(const std::string& root) {
  auto canonical = check_project_root(root);
  if (!canonical) return std::move(canonical).take_error();
  TreeBuilder builder;
  FolderListing folder = FolderListing::open(*canonical);
  return builder.list_level(folder, *canonical, 0);
}

}  // namespace veltrane
