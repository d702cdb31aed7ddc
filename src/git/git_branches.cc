/*
 * Lists, switches, creates, renames and deletes branches by running Git. Each operation first
 * makes sure the root belongs to a repository and then runs in the folder that check returned. The
 * listing asks for-each-ref for seven fields per ref and parses them into GitBranch values, while
 * the changing operations check their names before any Git process starts and pass on only success
 * or the error. The format string in git_branches and the field positions in parse_git_branches
 * must change together.
 */
#include "git/git_branches.h"

#include <charconv>

#include "base/utf8.h"
#include "git/git_overview.h"
#include "git/git_repository.h"

namespace veltrane {
namespace {

constexpr std::string_view kRemotePrefix = "refs/remotes/";

// Keeps empty fields, so positions stay fixed: "a,,b" split at commas gives "a", "" and "b". The
// views point into `line` and live no longer than it.
std::vector<std::string_view> split_fields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    std::size_t end = line.find(separator, start);
    if (end == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
}

// Discards Git's output on success; the same environment serves both the repository check and the
// command.
Status run_in_repository(const std::string& root, const std::vector<std::string>& args,
                         const GitEnvironment& environment) {
  auto folder = ensure_git_repository(root, environment);
  if (!folder) return std::move(folder).take_error();
  auto done = run_git(*folder, args, environment);
  if (!done) return std::move(done).take_error();
  return ok_status();
}

}  // namespace

Json to_json(const GitBranch& branch) {
  Json json = Json::object();
  json["name"] = branch.name;
  json["remote"] = branch.remote;
  json["current"] = branch.current;
  json["upstream"] = branch.upstream;
  json["commit"] = branch.commit;
  json["date"] = branch.date;
  json["subject"] = branch.subject;
  return json;
}

std::vector<GitBranch> parse_git_branches(std::string_view text) {
  std::vector<GitBranch> branches;
  for (const auto& line : split_git_lines(text)) {
    auto fields = split_fields(line, '\x1f');
    // A line with another number of fields is dropped whole, for instance when a subject itself
    // contains the separator, because its later fields would be shifted.
    if (fields.size() != 7) continue;
    GitBranch branch;
    // The full ref decides whether a branch is remote, since a local branch may also be called
    // "origin/x": "refs/heads/origin/x" is local, "refs/remotes/origin/x" is not.
    std::string_view ref = fields[0];
    branch.remote = ref.substr(0, kRemotePrefix.size()) == kRemotePrefix;
    branch.name = std::string(fields[1]);
    // A remote's default branch pointer names no branch of its own.
    if (branch.remote && ref.size() >= 5 && ref.substr(ref.size() - 5) == "/HEAD") continue;
    branch.commit = std::string(fields[2]);
    std::from_chars(fields[3].data(), fields[3].data() + fields[3].size(), branch.date);
    branch.subject = std::string(fields[4]);
    // Empty for a branch that follows no other.
    branch.upstream = std::string(fields[5]);
    // Git prints "*" for the branch that is checked out and a space for the others.
    branch.current = fields[6] == "*";
    branches.push_back(std::move(branch));
  }
  return branches;
}

Status check_ref_argument(const std::string& name) {
  // A leading '-' would make Git read the name as an option, and a NUL would cut the argument
  // short. The blank test comes first because front() needs a non-empty string. Git's further
  // naming rules are left to Git, whose refusal comes back as the command's error.
  if (utf8::trim_whitespace(name).empty() || name.front() == '-' ||
      name.find('\0') != std::string::npos) {
    return fail("'" + name + "' is not a valid branch name");
  }
  return ok_status();
}

Result<std::vector<GitBranch>> git_branches(const std::string& root,
                                            const GitEnvironment& environment) {
  auto folder = ensure_git_repository(root, environment);
  if (!folder) return std::move(folder).take_error();
  // Git turns each %1f into the separator byte 0x1f that the parser splits at. Local and remote
  // branches come in one list, newest commit first, and the parser keeps that order.
  auto listed = run_git(*folder,
                        {"for-each-ref", "--sort=-committerdate",
                         "--format=%(refname)%1f%(refname:short)%1f%(objectname:short)%1f%("
                         "committerdate:unix)%1f%(subject)%1f%(upstream:short)%1f%(HEAD)",
                         "refs/heads", "refs/remotes"},
                        environment);
  if (!listed) return std::move(listed).take_error();
  return parse_git_branches(*listed);
}

Status git_switch(const std::string& root, const std::string& branch, bool remote,
                  const GitEnvironment& environment) {
  if (auto checked = check_ref_argument(branch); !checked) return checked;
  // For a remote branch such as "origin/topic", --track creates the local branch "topic" that
  // follows it and switches there.
  std::vector<std::string> args = remote ? std::vector<std::string>{"switch", "--track", branch}
                                         : std::vector<std::string>{"switch", branch};
  return run_in_repository(root, args, environment);
}

Status git_create_branch(const std::string& root, const std::string& name,
                         const std::optional<std::string>& start,
                         const GitEnvironment& environment) {
  if (auto checked = check_ref_argument(name); !checked) return checked;
  // Creates the branch and switches to it in one command; without a start it begins at the current
  // commit.
  std::vector<std::string> args{"switch", "-c", name};
  if (start) {
    // The start gets the same check, as it too stands where Git would accept an option.
    if (auto checked = check_ref_argument(*start); !checked) return checked;
    args.push_back(*start);
  }
  return run_in_repository(root, args, environment);
}

Status git_rename_branch(const std::string& root, const std::string& from, const std::string& to,
                         const GitEnvironment& environment) {
  if (auto checked = check_ref_argument(from); !checked) return checked;
  if (auto checked = check_ref_argument(to); !checked) return checked;
  return run_in_repository(root, {"branch", "-m", from, to}, environment);
}

Status git_delete_branch(const std::string& root, const std::string& name, bool force,
                         const GitEnvironment& environment) {
  if (auto checked = check_ref_argument(name); !checked) return checked;
  // With -d Git refuses to delete a branch whose commits are not merged; -D deletes it regardless.
  return run_in_repository(root, {"branch", force ? "-D" : "-d", "--", name}, environment);
}

}  // namespace veltrane
