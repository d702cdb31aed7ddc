#pragma once

// Staging chosen hunks of a file: a patch of those hunks applied to the index alone, so that the
// file's other changes stay unstaged.

#include <string>

#include "base/result.h"
#include "git/git_runner.h"

namespace veltrane {

// Checks that `hunks` is nothing but unified-diff hunks: "@@ -a,b +c,d @@" headers, each
// followed by exactly the lines its counts announce (" ", "-", "+", and "\" after a line), every
// line ended by "\n". Anything else (a file header, a line past a hunk's counts) is refused with
// "Некорректный фрагмент изменений", so the patch can only ever touch the one file it is for.
Status check_hunks(const std::string& hunks);

// Applies `hunks` (against the index text of `path`) to the index with `git apply --cached`; the
// work tree is not touched. The file must be in the index without a conflict.
Status git_stage_hunks(const std::string& folder, const std::string& path, const std::string& hunks,
                       const GitEnvironment& environment = {});

}  // namespace veltrane
