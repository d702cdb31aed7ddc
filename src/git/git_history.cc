/*
 * Reads history from Git: the list of commits, the text of one commit, and a file as it was in a
 * commit. The log is asked for in kLogFormat and taken apart by parse_git_log, so the two have to
 * change together. Commit names given by a caller pass check_commit_name before they reach an
 * argument list. Git's failures are passed on, except that a log without any commit is an empty
 * list.
 */
#include "git/git_history.h"

#include <charconv>

#include "git/git_overview.h"
#include "git/git_repository.h"

namespace veltrane {
namespace {

// The record mark \x1e stands in front of the five fields, not behind them, so that the file name
// Git prints after this line still belongs to the same commit.
constexpr const char* kLogFormat = "--format=%x1e%H%x1f%h%x1f%an%x1f%at%x1f%s";

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

Json to_json(const GitCommitEntry& entry) {
  Json json = Json::object();
  json["hash"] = entry.hash;
  json["shortHash"] = entry.short_hash;
  json["author"] = entry.author;
  json["date"] = entry.date;
  json["subject"] = entry.subject;
  json["path"] = entry.path;
  return json;
}

std::vector<GitCommitEntry> parse_git_log(std::string_view text) {
  std::vector<GitCommitEntry> entries;
  std::size_t start = text.find('\x1e');
  while (start != std::string_view::npos) {
    std::size_t next = text.find('\x1e', start + 1);
    // With marks at 0 and 10 the record is the 9 characters from position 1. The last record runs
    // to the end of the text, since npos as a count takes the rest.
    std::string_view record =
        text.substr(start + 1, next == std::string_view::npos ? next : next - start - 1);
    // Moves on before the continues below, so a record that is skipped cannot be read again
    // without end.
    start = next;
    auto lines = split_git_lines(record);
    if (lines.empty()) continue;
    std::vector<std::string> fields;
    std::size_t from = 0;
    const std::string& head = lines.front();
    while (true) {
      std::size_t end = head.find('\x1f', from);
      fields.push_back(head.substr(from, end == std::string::npos ? end : end - from));
      if (end == std::string::npos) break;
      from = end + 1;
    }
    if (fields.size() != 5) continue;
    GitCommitEntry entry;
    entry.hash = fields[0];
    entry.short_hash = fields[1];
    entry.author = fields[2];
    std::from_chars(fields[3].data(), fields[3].data() + fields[3].size(), entry.date);
    entry.subject = fields[4];
    // With --name-only, the file's name in that commit follows on a line of its own.
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (!lines[i].empty()) {
        entry.path = lines[i];
        break;
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

Status check_commit_name(const std::string& commit) {
  // Lower-case hex is required, so neither HEAD nor a text starting with a dash passes, and the
  // name can stand before "--". Whether such a commit exists is left to Git.
  if (commit.size() < 4 || commit.size() > 64) return fail("Not a commit: " + commit);
  for (char c : commit) {
    if (!is_hex(c)) return fail("Not a commit: " + commit);
  }
  return ok_status();
}

Result<std::vector<GitCommitEntry>> git_log(const std::string& root,
                                            const std::optional<std::string>& path,
                                            const GitEnvironment& environment) {
  auto folder = ensure_git_repository(root, environment);
  if (!folder) return std::move(folder).take_error();
  std::vector<std::string> args{"log", "-n", std::to_string(kGitLogLimit), kLogFormat};
  if (path) {
    if (path->empty() || path->find('\0') != std::string::npos) return fail("Некорректный путь");
    // --follow works for a single path. --name-only is what supplies the path of an entry, so a
    // log of the whole repository leaves that field unset.
    args.insert(args.end(), {"--follow", "--name-only", "--", *path});
  }
  auto listed = run_git(*folder, args, environment);
  // A repository without commits has no log: an empty list, not an error.
  if (!listed) {
    // Fails when HEAD has no commit yet. If HEAD does resolve, the log failed for another reason
    // and its own error is returned.
    auto head = run_git(*folder, {"rev-parse", "--verify", "-q", "HEAD"}, environment);
    if (!head) return std::vector<GitCommitEntry>{};
    return std::move(listed).take_error();
  }
  return parse_git_log(*listed);
}

Result<std::string> git_show_commit(const std::string& root, const std::string& commit,
                                    const std::optional<std::string>& path,
                                    const GitEnvironment& environment) {
  if (auto checked = check_commit_name(commit); !checked) return std::move(checked).take_error();
  auto folder = ensure_git_repository(root, environment);
  if (!folder) return std::move(folder).take_error();
  std::vector<std::string> args{"show", "--no-ext-diff", "--no-color",
                                "--format=commit %H%nAuthor: %an <%ae>%nDate:   "
                                "%ad%n%n%B",
                                commit};
  if (path) args.insert(args.end(), {"--", *path});
  return run_git(*folder, args, environment);
}

Result<std::string> git_file_at(const std::string& root, const std::string& commit,
                                const std::string& path, const GitEnvironment& environment) {
  if (auto checked = check_commit_name(commit); !checked) return std::move(checked).take_error();
  if (path.empty() || path.find('\0') != std::string::npos) return fail("Некорректный путь");
  auto folder = ensure_git_repository(root, environment);
  if (!folder) return std::move(folder).take_error();
  // A copy, because the caller's environment is const and the larger purpose here, a file's text,
  // has its own output limit.
  GitEnvironment whole = environment;
  whole.output_limit = kGitFileTextLimit;
  // "<commit>:<path>" names the path from the repository's top folder.
  return run_git(*folder, {"show", commit + ":" + path}, whole);
}

}  // namespace veltrane
