#include "workspace/project_tree.h"

#include <algorithm>
#include <string_view>

#include "base/utf8.h"
#include "workspace/folder_listing.h"
#include "workspace/ignore_rules.h"
#include "workspace/lower_case.h"
#include "workspace/project_root.h"

namespace veltrane {
namespace {

struct Listed {
  std::string raw_name;  // as the system gave it, to open the entry
  std::string name;      // valid UTF-8
  std::string key;       // lower-case name, compared by bytes (code points)
  EntryKind kind;
};

class TreeBuilder {
 public:
  std::vector<TreeNode> list_level(FolderListing& folder, const std::string& path, int depth) {
    std::vector<TreeNode> nodes;
    if (depth == kTreeDepth || budget_ == 0 || !folder.is_open()) return nodes;

    std::vector<Listed> entries;
    std::string_view raw;
    EntryKind kind;
    while (folder.next(raw, kind)) {
      Listed entry{std::string(raw), {}, {}, kind};
      entry.name = utf8::is_valid(raw) ? entry.raw_name : utf8::lossy(raw);
      lower_.lower(entry.name, entry.key);
      entries.push_back(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Listed& a, const Listed& b) {
      bool a_file = a.kind != EntryKind::kFolder;
      bool b_file = b.kind != EntryKind::kFolder;
      if (a_file != b_file) return b_file;
      return a.key < b.key;
    });

    for (Listed& entry : entries) {
      if (budget_ == 0) break;
      if (entry.kind == EntryKind::kLink) continue;
      if (is_ignored_name(entry.name)) continue;
      --budget_;
      TreeNode node;
      node.path = join_path(path, entry.name);
      node.directory = entry.kind == EntryKind::kFolder;
      if (node.directory) {
        FolderListing child = FolderListing::open_child(folder, entry.raw_name.c_str());
        node.children = list_level(child, node.path, depth + 1);
      }
      node.name = std::move(entry.name);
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
  json["name"] = node.name;
  json["path"] = node.path;
  json["directory"] = node.directory;
  json["children"] = to_json(node.children);
  return json;
}

Json to_json(const std::vector<TreeNode>& nodes) {
  Json list = Json::array();
  for (const auto& node : nodes) list.push_back(to_json(node));
  return list;
}

Result<std::vector<TreeNode>> list_project(const std::string& root) {
  auto canonical = check_project_root(root);
  if (!canonical) return std::move(canonical).take_error();
  TreeBuilder builder;
  FolderListing folder = FolderListing::open(*canonical);
  return builder.list_level(folder, *canonical, 0);
}

}  // namespace veltrane
