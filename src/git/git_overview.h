#pragma once

// The Git view's overview: branch, changed files from `git status --porcelain` and the recent log.

#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "git/git_runner.h"

namespace veltrane {

// Status lines looked at; the rest of Git's list is left out without notice.
inline constexpr std::size_t kGitStatusLineLimit = 300;

struct GitFileEntry {
  std::string status;  // index column, then work-tree column ("MM", " M", "??")
  std::string path;    // the rest of the line as Git printed it (quoting and rename arrow kept)
  bool staged = false;
};

struct GitOverview {
  std::string branch;  // "" for a detached HEAD or when Git could not say
  std::vector<GitFileEntry> files;
  std::vector<std::string> log;  // "<hash>  <YYYY-MM-DD>  <subject>", newest first
  std::string head{};            // the abbreviated commit HEAD is on; "" before the first commit
  std::string upstream{};        // the branch's upstream ("origin/main"); "" without one
  int ahead = 0;                 // commits on the branch that its upstream lacks
  int behind = 0;                // commits on the upstream that the branch lacks
  // Folders with nothing tracked in them whose files are all among `files` as untracked, as Git
  // names them ("cache/", relative to the repository's top, with a final slash).
  std::vector<std::string> new_folders{};
};

Json to_json(const GitFileEntry& entry);
Json to_json(const GitOverview& overview);

// Lines at each line feed, without a trailing carriage return; a final line feed ends the last
// line rather than starting an empty one.
std::vector<std::string> split_git_lines(std::string_view text);

// The entries of `git status --porcelain=v1` output: the first 300 lines, short ones skipped.
std::vector<GitFileEntry> parse_git_status(std::string_view text);

// The branch line `git status --branch` puts first ("## main...origin/main [ahead 1, behind 2]"):
// the upstream and the counts into `overview`. False when the line is not one.
bool parse_status_branch_line(std::string_view line, GitOverview& overview);

// Branch, changed files and the last eight commits of the repository that holds `root`, with
// where HEAD is and how the branch stands against its upstream.
Result<GitOverview> git_overview(const std::string& root, const GitEnvironment& environment = {});

}  // namespace veltrane
