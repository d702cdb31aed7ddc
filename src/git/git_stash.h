#pragma once

// Stashes: put the work tree's changes aside, list them, take one back or drop it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "git/git_runner.h"

namespace veltrane {

struct GitStash {
  int index = 0;          // n of stash@{n}
  std::string message;    // "On main: message" as Git keeps it
  std::int64_t date = 0;  // seconds since 1970
};

Json to_json(const GitStash& stash);

std::vector<GitStash> parse_git_stashes(std::string_view text);

// Stashes the changes (with the untracked files too when asked), under `message` when given.
// Git's report comes back ("No local changes to save" when there was nothing).
Result<std::string> git_stash_push(const std::string& root,
                                   const std::optional<std::string>& message, bool untracked,
                                   const GitEnvironment& environment = {});

Result<std::vector<GitStash>> git_stash_list(const std::string& root,
                                             const GitEnvironment& environment = {});

// "apply", "pop" or "drop" of stash@{index}; `index` is a decimal number.
Status git_stash_action(const std::string& root, const std::string& action,
                        const std::string& index, const GitEnvironment& environment = {});

}  // namespace veltrane
