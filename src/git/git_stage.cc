/*
 * Stages or unstages one path by running `git add` or `git restore --staged` in the folder the
 * repository check hands back; the first failure ends the call.
 */
#include "git/git_stage.h"

#include "base/utf8.h"
#include "git/git_repository.h"

namespace veltrane {

Status git_stage(const std::string& root, const std::string& path, bool stage,
                 const GitEnvironment& environment) {
  auto folder = ensure_git_repository(root, environment);
  if (!folder) return std::move(folder).take_error();
  if (utf8::trim_whitespace(path).empty() || path.find('\0') != std::string::npos) {
    return fail("Некорректный путь");
  }
  // Without "--", a path such as "-A" would be read as an option.
  std::vector<std::string> args = stage
                                      ? std::vector<std::string>{"add", "--", path}
                                      : std::vector<std::string>{"restore", "--staged", "--", path};
  auto done = run_git(*folder, args, environment);
  if (!done) return std::move(done).take_error();
  return ok_status();
}

}  // namespace veltrane
