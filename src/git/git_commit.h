#pragma once

// Committing what is staged, with the rules a commit message must pass.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"
#include "git/git_runner.h"

namespace veltrane {

// The longest commit message, in characters after trimming.
inline constexpr std::size_t kCommitMessageLimit = 180;

// True for a message that, trimmed of white space, has 1 to 180 characters and no control
// character (U+0000–U+001F, U+007F–U+009F).
bool is_acceptable_commit_message(std::string_view trimmed_message);

// Commits what is staged with the trimmed message and gives Git's report of the new commit.
Result<std::string> git_commit(const std::string& root, const std::string& message,
                               const GitEnvironment& environment = {});

}  // namespace veltrane
