#pragma once

// Fetch, pull and push: what Git is asked, and what its progress and refusals say.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace veltrane {

enum class RemoteOperation { kFetch, kPull, kPush };

Result<RemoteOperation> parse_remote_operation(const std::string& name);

// Git's arguments for the operation. A push of a branch without an upstream goes to `remote`
// (the repository's only remote, or "origin") and sets it as the upstream.
std::vector<std::string> remote_arguments(RemoteOperation operation, bool has_upstream,
                                          const std::string& remote);

// The remote a new upstream is set on: "origin" when there is one, else the first listed; none
// when the repository has no remote.
std::optional<std::string> pick_remote(std::string_view remotes);

// Git's progress comes as lines ended by "\r" (redrawn) or "\n". Takes each piece of standard
// error and gives the last complete line once it has one.
class ProgressLines {
 public:
  std::optional<std::string> add(std::string_view chunk);

 private:
  std::string pending_;
};

}  // namespace veltrane
