#pragma once

// The repository check every Git command runs first.

#include <string>

#include "base/result.h"
#include "git/git_runner.h"

namespace veltrane {

// The first step of every Git command: the folder must pass the project-root check and Git must
// say that it lies inside a work tree. Gives the canonical folder; Git's own complaint passes
// through unchanged, and an answer other than "true" (inside `.git`, for example) gives
// "В папке нет Git-репозитория".
Result<std::string> ensure_git_repository(const std::string& root,
                                          const GitEnvironment& environment = {});

}  // namespace veltrane
