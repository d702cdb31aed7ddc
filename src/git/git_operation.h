#pragma once

// A merge, rebase, cherry-pick or revert that stopped (most often on conflicts): which one is in
// progress, the files still in conflict, and going on with it or giving it up.

#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "git/git_runner.h"

namespace veltrane {

struct GitOperation {
  std::string kind;                    // "merge", "rebase", "cherry-pick", "revert" or ""
  std::vector<std::string> conflicts;  // absolute paths of the files still unmerged
};

Json to_json(const GitOperation& operation);

// What is in progress in the repository of `root`.
Result<GitOperation> git_operation(const std::string& root, const GitEnvironment& environment = {});

// Runs `git <kind> --continue` (the prepared commit message taken as it is) or `--abort` for the
// operation in progress. `action` other than "continue" or "abort", or nothing in progress, is
// refused.
Result<std::string> git_operation_end(const std::string& root, const std::string& action,
                                      const GitEnvironment& environment = {});

}  // namespace veltrane
