#pragma once

// Running `git` as a child program with a clean environment, output limits and a time-out.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace veltrane {

// What Git prints is cut to these many characters (Unicode scalar values) before it is returned.
inline constexpr std::size_t kGitOutputLimit = 120000;
inline constexpr std::size_t kGitErrorLimit = 1800;

// Where `git` is looked for. The program's own PATH unless `search_path` is set, which then also
// becomes the child's PATH (a seam for runs without Git or with a stand-in).
struct GitEnvironment {
  std::optional<std::string> search_path;
};

// Runs `git -C <root> <args...>` and waits for it. Exit 0 gives the standard output (lossy UTF-8,
// first 120,000 characters); any other end gives the standard error (first 1,800 characters, empty
// when Git printed nothing); a start failure gives "Git не найден: " + the system's error text.
// The child gets GIT_TERMINAL_PROMPT=0 and reads end of input at once.
Result<std::string> run_git(const std::string& root, const std::vector<std::string>& args,
                            const GitEnvironment& environment = {});

}  // namespace veltrane
