#pragma once

// Adding a path to the index or taking it out.

#include <string>

#include "base/result.h"
#include "git/git_runner.h"

namespace veltrane {

// Adds `path` to the index (`stage`) or takes it out. A blank path, or one holding U+0000, is
// refused with "Некорректный путь" once the repository check has passed; any other path reaches
// Git untrimmed, after "--".
Status git_stage(const std::string& root, const std::string& path, bool stage,
                 const GitEnvironment& environment = {});

}  // namespace veltrane
