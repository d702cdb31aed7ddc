/*
 * Wraps `git stash`: push, list, and apply, pop or drop of one entry. The list asks Git for fields
 * parted by the byte 0x1f, which parse_git_stashes splits again, so the format and the parser must
 * change together. An entry's index is its place in that list, and git_stash_action takes the same
 * number back as text.
 */
#include "git/git_stash.h"

#include <charconv>

#include "git/git_overview.h"
#include "git/git_repository.h"

namespace veltrane {

Json to_json(const GitStash& stash) {
  Json json = Json::object();
  json["index"] = stash.index;
  json["message"] = stash.message;
  json["date"] = stash.date;
  return json;
}

std::vector<GitStash> parse_git_stashes(std::string_view text) {
  std::vector<GitStash> stashes;
  for (const auto& line : split_git_lines(text)) {
    std::size_t first = line.find('\x1f');
    // A missing first separator is carried over into `second`, so the one test below catches both.
    std::size_t second = first == std::string::npos ? first : line.find('\x1f', first + 1);
    if (second == std::string::npos) continue;
    GitStash stash;
    stash.index = static_cast<int>(stashes.size());
    // Without digits at the front, `date` keeps its default of 0.
    std::from_chars(line.data(), line.data() + first, stash.date);
    // The middle field is not read. The message runs to the end of the line, even past a further
    // 0x1f.
    stash.message = line.substr(second + 1);
    stashes.push_back(std::move(stash));
  }
  return stashes;
}

Result<std::string> git_stash_push(const std::string& root,
                                   const std::optional<std::string>& message, bool untracked,
                                   const GitEnvironment& environment) {
  auto folder = ensure_git_repository(root, environment);
  if (!folder) return std::move(folder).take_error();
  std::vector<std::string> args{"stash", "push"};
  if (untracked) args.push_back("--include-untracked");
  // An empty message counts as none, and Git then words it itself.
  if (message && !message->empty()) {
    args.push_back("-m");
    args.push_back(*message);
  }
  return run_git(*folder, args, environment);
}

Result<std::vector<GitStash>> git_stash_list(const std::string& root,
                                             const GitEnvironment& environment) {
  auto folder = ensure_git_repository(root, environment);
  if (!folder) return std::move(folder).take_error();
  auto listed = run_git(*folder, {"stash", "list", "--format=%ct%x1f%gd%x1f%gs"}, environment);
  if (!listed) return std::move(listed).take_error();
  return parse_git_stashes(*listed);
}

Status git_stash_action(const std::string& root, const std::string& action,
                        const std::string& index, const GitEnvironment& environment) {
  // `action` becomes a Git subcommand as it stands, so nothing but these three words may pass.
  if (action != "apply" && action != "pop" && action != "drop") {
    return fail("Unknown stash action: " + action);
  }
  int number = -1;
  auto [end, error] = std::from_chars(index.data(), index.data() + index.size(), number);
  // The whole text must be a number: "0; rm" stops after the 0 and is refused, as are "", "-1" and
  // a value too large for int.
  if (error != std::errc() || end != index.data() + index.size() || number < 0) {
    return fail("No such stash: " + index);
  }
  auto folder = ensure_git_repository(root, environment);
  if (!folder) return std::move(folder).take_error();
  // The name is rebuilt from the parsed number, so "007" asks for stash@{7}. A pop or drop
  // renumbers the older entries, which makes indexes from an earlier list stale.
  auto done =
      run_git(*folder, {"stash", action, "stash@{" + std::to_string(number) + "}"}, environment);
  if (!done) return std::move(done).take_error();
  return ok_status();
}

}  // namespace veltrane
