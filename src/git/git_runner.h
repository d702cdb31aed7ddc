#pragma once

// Running `git` as a child program with a clean environment, output limits and a time-out.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/child_process.h"
#include "base/result.h"

namespace veltrane {

// What Git prints is cut to these many characters (Unicode scalar values) before it is returned.
inline constexpr std::size_t kGitOutputLimit = 120000;
inline constexpr std::size_t kGitErrorLimit = 1800;

// Where `git` is looked for. The program's own PATH unless `search_path` is set, which then also
// becomes the child's PATH (a seam for runs without Git or with a stand-in).
struct GitEnvironment {
  std::optional<std::string> search_path;
  // Variables set for the child on top of the program's own (the credential prompt's, a quiet
  // run's).
  std::vector<std::pair<std::string, std::string>> variables{};
  // Sees standard error as Git writes it (progress), and lets another thread stop the run.
  std::function<void(std::string_view)> on_stderr{};
  std::function<void(std::string_view)> on_stdout{};
  ChildControl* control = nullptr;
  // Characters of standard output kept (a file's whole text needs more than a report).
  std::size_t output_limit = kGitOutputLimit;
};

// Runs `git -C <root> <args...>` and waits for it. Exit 0 gives the standard output (lossy UTF-8,
// first 120,000 characters); any other end gives the standard error (first 1,800 characters, empty
// when Git printed nothing); a start failure gives "Git не найден: " + the system's error text.
// The child gets GIT_TERMINAL_PROMPT=0 and reads end of input at once.
Result<std::string> run_git(const std::string& root, const std::vector<std::string>& args,
                            const GitEnvironment& environment = {});

}  // namespace veltrane
