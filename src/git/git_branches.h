#pragma once

// Branches: the list for the branch picker, switching, creating, renaming and deleting.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "git/git_runner.h"

namespace veltrane {

struct GitBranch {
  std::string name;       // "main", or "origin/main" for a remote branch
  bool remote = false;    // under refs/remotes
  bool current = false;   // the branch HEAD is on
  std::string upstream;   // "origin/main"; "" without one
  std::string commit;     // abbreviated hash of the branch's commit
  std::int64_t date = 0;  // committer date of that commit, seconds since 1970
  std::string subject;
};

Json to_json(const GitBranch& branch);

// The lines of `git for-each-ref` in the format `git_branches` asks for; a remote's symbolic HEAD
// ("origin/HEAD") and lines that are not of that format are left out.
std::vector<GitBranch> parse_git_branches(std::string_view text);

// Local and remote branches, the most recent commit first.
Result<std::vector<GitBranch>> git_branches(const std::string& root,
                                            const GitEnvironment& environment = {});

// Switches to a local branch, or to a remote one (`remote` true: "origin/feature") by creating
// the local branch that tracks it. Git's refusal (local changes in the way) comes back unchanged.
Status git_switch(const std::string& root, const std::string& branch, bool remote,
                  const GitEnvironment& environment = {});

// Creates a branch from `start` (a branch name; HEAD when absent) and switches to it.
Status git_create_branch(const std::string& root, const std::string& name,
                         const std::optional<std::string>& start,
                         const GitEnvironment& environment = {});

Status git_rename_branch(const std::string& root, const std::string& from, const std::string& to,
                         const GitEnvironment& environment = {});

// Deletes a local branch; without `force` Git refuses one that is not merged.
Status git_delete_branch(const std::string& root, const std::string& name, bool force,
                         const GitEnvironment& environment = {});

// A name that Git would read as an option, or that holds nothing, is refused before Git runs.
Status check_ref_argument(const std::string& name);

}  // namespace veltrane
