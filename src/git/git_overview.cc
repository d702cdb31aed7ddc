#include "git/git_overview.h"

#include <charconv>

#include "base/utf8.h"
#include "git/git_repository.h"

namespace veltrane {
namespace {

bool is_single_byte(char c) { return static_cast<unsigned char>(c) < 0x80; }

std::string trimmed(const Result<std::string>& text) {
  return text ? std::string(utf8::trim_whitespace(*text)) : std::string();
}

// Where HEAD is and how the branch stands against its upstream; each part stays empty when Git
// cannot say (no commit yet, no upstream).
void add_position(const std::string& folder, GitOverview& overview,
                  const GitEnvironment& environment) {
  overview.top = trimmed(run_git(folder, {"rev-parse", "--show-toplevel"}, environment));
  overview.head =
      trimmed(run_git(folder, {"rev-parse", "--verify", "-q", "--short", "HEAD"}, environment));
  if (overview.branch.empty()) return;
  overview.upstream = trimmed(run_git(
      folder, {"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{upstream}"}, environment));
  if (overview.upstream.empty()) return;
  auto counts =
      run_git(folder, {"rev-list", "--left-right", "--count", "HEAD...@{upstream}"}, environment);
  if (counts) parse_left_right_counts(*counts, overview.ahead, overview.behind);
}

}  // namespace

bool parse_left_right_counts(std::string_view text, int& left, int& right) {
  std::string_view rest = utf8::trim_whitespace(text);
  std::size_t gap = rest.find_first_of(" \t");
  if (gap == std::string_view::npos) return false;
  int a = 0;
  int b = 0;
  std::string_view first = rest.substr(0, gap);
  std::string_view second = utf8::trim_whitespace(rest.substr(gap));
  auto one = std::from_chars(first.data(), first.data() + first.size(), a);
  auto two = std::from_chars(second.data(), second.data() + second.size(), b);
  if (one.ec != std::errc() || two.ec != std::errc() || one.ptr != first.data() + first.size() ||
      two.ptr != second.data() + second.size()) {
    return false;
  }
  left = a;
  right = b;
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
  json["top"] = overview.top;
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
  auto status = run_git(*folder, {"status", "--porcelain=v1", "-uall"}, environment);
  if (!status) return std::move(status).take_error();
  overview.files = parse_git_status(*status);
  if (auto log = run_git(*folder, {"log", "-8", "--date=short", "--pretty=format:%h  %ad  %s"},
                         environment)) {
    overview.log = split_git_lines(*log);
  }
  add_position(*folder, overview, environment);
  return overview;
}

}  // namespace veltrane
