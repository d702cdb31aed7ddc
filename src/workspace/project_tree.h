#pragma once

// The project tree shown in the explorer: folders first, sorted, with depth and node limits.

#include <cstddef>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace veltrane {

// Nodes put into one tree at most, counted over all depths.
inline constexpr std::size_t kTreeNodeBudget = 2500;
// Levels of the tree: the root's entries are level 1; folders on the last level have no children.
inline constexpr int kTreeDepth = 7;

struct TreeNode {
  std::string name;  // invalid UTF-8 replaced by U+FFFD
  std::string path;  // canonical root + "/" + the names on the way down
  bool directory = false;
  std::vector<TreeNode> children;
};

Json to_json(const TreeNode& node);

// The project's folder tree (the root's entries): folders first, then by lower-case name; build
// and tool folders and links left out; cut by the node budget (depth first) and the depth limit.
Result<std::vector<TreeNode>> list_project(const std::string& root);

}  // namespace veltrane
