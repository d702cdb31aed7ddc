/*
 * Resolves the folder before Git runs, so a bad path is reported without starting Git.
 */
#include "git/git_repository.h"

#include "base/utf8.h"
#include "workspace/project_root.h"

namespace veltrane {

Result<std::string> ensure_git_repository(const std::string& root,
                                          const GitEnvironment& environment) {
  auto canonical = check_project_root(root);
  if (!canonical) return canonical;
  auto answer = run_git(*canonical, {"rev-parse", "--is-inside-work-tree"}, environment);
  if (!answer) return std::move(answer).take_error();
  // Inside `.git` Git prints "false" and still exits 0, so success alone proves nothing.
  if (utf8::trim_whitespace(*answer) != "true") return fail("В папке нет Git-репозитория");
  return canonical;
}

}  // namespace veltrane
