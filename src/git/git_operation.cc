/*
 * Tells which stopped operation a repository is in by looking for the marker files Git leaves in
 * its own folder, and continues or aborts it. git_operation adds the list of unmerged files.
 * git_operation_end works out the kind afresh on each call, so the caller names only the action
 * and nothing is remembered in between.
 */
#include "git/git_operation.h"

#include <filesystem>
#include <string_view>

#include "base/utf8.h"
#include "git/git_repository.h"

namespace veltrane {
namespace {

// Whether the file or folder `name` of the repository's own folder exists.
bool git_path_exists(const std::string& folder, const std::string& name,
                     const GitEnvironment& environment) {
  // Git is asked for the place because in a linked work tree these files are not under a plain
  // ".git" folder. A relative answer is relative to `folder`, not to this process's current
  // folder.
  auto found = run_git(folder, {"rev-parse", "--git-path", name}, environment);
  if (!found) return false;
  std::filesystem::path path(std::string(utf8::trim_whitespace(*found)));
  if (path.is_relative()) path = std::filesystem::path(folder) / path;
  std::error_code ignored;
  // The error_code overload does not throw: a path that cannot be examined counts as absent.
  return std::filesystem::exists(path, ignored);
}

// Rebase is looked for first, since a stopped rebase can leave CHERRY_PICK_HEAD as well. The words
// returned double as Git subcommands in git_operation_end, and an empty one means that nothing is
// in progress.
Result<std::string> kind_in_progress(const std::string& folder, const GitEnvironment& environment) {
  if (git_path_exists(folder, "rebase-merge", environment) ||
      git_path_exists(folder, "rebase-apply", environment)) {
    return std::string("rebase");
  }
  if (git_path_exists(folder, "MERGE_HEAD", environment)) return std::string("merge");
  if (git_path_exists(folder, "CHERRY_PICK_HEAD", environment)) return std::string("cherry-pick");
  if (git_path_exists(folder, "REVERT_HEAD", environment)) return std::string("revert");
  return std::string();
}

}  // namespace

Json to_json(const GitOperation& operation) {
  Json json = Json::object();
  json["kind"] = operation.kind;
  json["conflicts"] = operation.conflicts;
  return json;
}

Result<GitOperation> git_operation(const std::string& root, const GitEnvironment& environment) {
  auto folder = ensure_git_repository(root, environment);
  if (!folder) return std::move(folder).take_error();
  GitOperation operation;
  auto kind = kind_in_progress(*folder, environment);
  if (!kind) return std::move(kind).take_error();
  operation.kind = *kind;
  auto top = run_git(*folder, {"rev-parse", "--show-toplevel"}, environment);
  if (!top) return std::move(top).take_error();
  const std::string top_folder(utf8::trim_whitespace(*top));
  // Git prints these names from the top of the work tree, whichever subfolder `root` is, so
  // top_folder is what makes them absolute.
  auto names = run_git(top_folder, {"diff", "--name-only", "--diff-filter=U", "-z"}, environment);
  if (!names) return std::move(names).take_error();
  std::string_view rest = *names;
  while (!rest.empty()) {
    const auto end = rest.find('\0');
    const std::string_view name = rest.substr(0, end);
    if (!name.empty()) operation.conflicts.push_back(top_folder + "/" + std::string(name));
    // Without this break, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // not end.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return operation;
}

Result<std::string> git_operation_end(const std::string& root, const std::string& action,
                                      const GitEnvironment& environment) {
  // The action becomes an option on Git's command line, "abort" giving "--abort", so only these
  // two words are let through.
  if (action != "continue" && action != "abort") return fail("Неизвестное действие: " + action);
  auto folder = ensure_git_repository(root, environment);
  if (!folder) return std::move(folder).take_error();
  auto kind = kind_in_progress(*folder, environment);
  if (!kind) return std::move(kind).take_error();
  if (kind->empty()) return fail("Нет незавершённого слияния, перебазирования или переноса");
  // No editor can be shown: the message Git prepared is taken as it is.
  return run_git(*folder, {"-c", "core.editor=true", *kind, "--" + action}, environment);
}

}  // namespace veltrane
