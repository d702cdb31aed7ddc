#include "git/git_overview.h"

#include "base/utf8.h"
#include "git/git_repository.h"

namespace veltrane {
namespace {

bool is_single_byte(char c) { return static_cast<unsigned char>(c) < 0x80; }

}  // namespace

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
  return overview;
}

}  // namespace veltrane
