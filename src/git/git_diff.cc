#include "git/git_diff.h"

#include "base/system_error.h"
#include "git/git_repository.h"

namespace veltrane {

Result<std::string> git_diff(const std::string& root, const std::optional<std::string>& path,
                             bool staged, const GitEnvironment& environment) {
  auto folder = ensure_git_repository(root, environment);
  if (!folder) return std::move(folder).take_error();
  // Git would see the path cut at the NUL and show another file's changes.
  if (path && holds_nul(*path)) return fail(kNulInPathText);
  std::vector<std::string> args{"diff", "--no-ext-diff", "--no-color"};
  if (staged) args.push_back("--cached");
  if (path) {
    args.push_back("--");
    args.push_back(*path);
  }
  auto diff = run_git(*folder, args, environment);
  if (diff && diff->empty()) return std::string(kNoDifferencesText);
  return diff;
}

}  // namespace veltrane
