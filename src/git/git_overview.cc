#include "git/git_overview.h"

#include <algorithm>
#include <charconv>

#include "base/utf8.h"
#include "git/git_repository.h"

namespace veltrane {
namespace {

bool is_single_byte(char c) { return static_cast<unsigned char>(c) < 0x80; }

}  // namespace

bool parse_status_branch_line(std::string_view line, GitOverview& overview) {
  if (line.substr(0, 3) != "## ") return false;
  std::string_view rest = line.substr(3);
  std::size_t dots = rest.find("...");
  // Without an upstream (or before the first commit, or detached) there is nothing more to read.
  if (dots == std::string_view::npos) return true;
  std::string_view tail = rest.substr(dots + 3);
  std::size_t bracket = tail.find(" [");
  overview.upstream = std::string(tail.substr(0, bracket));
  if (bracket == std::string_view::npos) return true;
  std::string_view counts = tail.substr(bracket + 2);
  auto read_count = [&](std::string_view word, int& into) {
    std::size_t at = counts.find(word);
    if (at == std::string_view::npos) return;
    std::string_view digits = counts.substr(at + word.size());
    std::from_chars(digits.data(), digits.data() + digits.size(), into);
  };
  read_count("ahead ", overview.ahead);
  read_count("behind ", overview.behind);
  return true;
}

Json to_json(const GitFileEntry& entry) {
  Json json = Json::object();
  json["status"] = entry.status;
  json["path"] = entry.path;
  json["staged"] = entry.staged;
  return json;
}

Json to_json(const GitOverview& overview) {
  Json json = Json::object();
  json["branch"] = overview.branch;
  json["files"] = to_json(overview.files);
  json["log"] = overview.log;
  json["head"] = overview.head;
  json["upstream"] = overview.upstream;
  json["ahead"] = overview.ahead;
  json["behind"] = overview.behind;
  json["newFolders"] = overview.new_folders;
  return json;
}

std::vector<std::string> split_git_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = next;
  }
  return lines;
}

std::vector<GitFileEntry> parse_git_status(std::string_view text) {
  std::vector<std::string> lines = split_git_lines(text);
  if (lines.size() > kGitStatusLineLimit) lines.resize(kGitStatusLineLimit);
  std::vector<GitFileEntry> entries;
  for (const auto& line : lines) {
    if (line.size() < 4) continue;
    // Git always prints two status letters and a space; anything else is not a status line.
    if (!is_single_byte(line[0]) || !is_single_byte(line[1]) || !is_single_byte(line[2])) continue;
    GitFileEntry entry;
    entry.status = line.substr(0, 2);
    entry.path = line.substr(3);
    entry.staged = entry.status[0] != ' ' && entry.status != "??";
    entries.push_back(std::move(entry));
  }
  return entries;
}

Result<GitOverview> git_overview(const std::string& root, const GitEnvironment& environment) {
  auto folder = ensure_git_repository(root, environment);
  if (!folder) return std::move(folder).take_error();

  GitOverview overview;
  if (auto branch = run_git(*folder, {"branch", "--show-current"}, environment)) {
    overview.branch = std::string(utf8::trim_whitespace(*branch));
  }
  // With --branch Git puts the upstream and the counts on a first line of its own, so one run
  // tells both.
  auto status = run_git(*folder, {"status", "--porcelain=v1", "-uall", "--branch"}, environment);
  if (!status) return std::move(status).take_error();
  std::string_view listed = *status;
  std::size_t first_end = listed.find('\n');
  if (parse_status_branch_line(listed.substr(0, first_end), overview)) {
    listed =
        first_end == std::string_view::npos ? std::string_view() : listed.substr(first_end + 1);
  }
  overview.files = parse_git_status(listed);
  // A folder of new files (a build's cache, say) is named as one by Git when asked; that is
  // asked only when some new file is in a folder.
  const bool new_file_in_folder =
      std::any_of(overview.files.begin(), overview.files.end(), [](const GitFileEntry& entry) {
        return entry.status == "??" && entry.path.find('/') != std::string::npos;
      });
  if (new_file_in_folder) {
    if (auto others = run_git(*folder,
                              {"ls-files", "--others", "--directory", "--exclude-standard",
                               "--no-empty-directory", "--full-name", "--", ":/"},
                              environment)) {
      for (auto& line : split_git_lines(*others)) {
        if (!line.empty() && line.back() == '/') overview.new_folders.push_back(std::move(line));
      }
    }
  }
  if (auto log = run_git(*folder, {"log", "-8", "--date=short", "--pretty=format:%h  %ad  %s"},
                         environment)) {
    overview.log = split_git_lines(*log);
  }
  // The log is HEAD's: its first line starts with the commit HEAD is on.
  if (!overview.log.empty())
    overview.head = overview.log.front().substr(0, overview.log.front().find(' '));
  return overview;
}

}  // namespace veltrane
