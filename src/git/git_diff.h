#pragma once

// The diff of the work tree or the index, for one path or for all files.

#include <optional>
#include <string>

#include "base/result.h"
#include "git/git_runner.h"

namespace veltrane {

// The reply of a diff in which Git found nothing to show.
inline constexpr char kNoDifferencesText[] =
    "Нет отличий. Для новых файлов сначала добавь их в индекс Git.";

// The diff of the work tree (or of the index, when `staged`) for one path or, without a path, for
// all files. The path reaches Git as given, after "--".
Result<std::string> git_diff(const std::string& root, const std::optional<std::string>& path,
                             bool staged, const GitEnvironment& environment = {});

}  // namespace veltrane
