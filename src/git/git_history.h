#pragma once

// History: the log of the branch or of one file, a commit's diff, and a file as it was.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "git/git_runner.h"

namespace veltrane {

// Commits listed at most per call.
inline constexpr int kGitLogLimit = 200;
// A file as it was in a commit is read up to this many characters (the runner's usual cut would
// show a long file cut short).
inline constexpr std::size_t kGitFileTextLimit = 50u << 20;

struct GitCommitEntry {
  std::string hash;
  std::string short_hash;
  std::string author;
  std::int64_t date = 0;  // author date, seconds since 1970
  std::string subject;
  std::string path;  // with a file's log: its name in that commit (it follows renames)
};

Json to_json(const GitCommitEntry& entry);

std::vector<GitCommitEntry> parse_git_log(std::string_view text);

// The current branch's last commits, or those of one file (following renames) when `path` is
// given.
Result<std::vector<GitCommitEntry>> git_log(const std::string& root,
                                            const std::optional<std::string>& path,
                                            const GitEnvironment& environment = {});

// A commit's message and diff (of one file when `path` is given).
Result<std::string> git_show_commit(const std::string& root, const std::string& commit,
                                    const std::optional<std::string>& path,
                                    const GitEnvironment& environment = {});

// The text of a file (its path relative to the repository's top folder) as it was in a commit.
Result<std::string> git_file_at(const std::string& root, const std::string& commit,
                                const std::string& path, const GitEnvironment& environment = {});

// A commit is named by 4 to 64 hexadecimal digits here: nothing else reaches Git's command line.
Status check_commit_name(const std::string& commit);

}  // namespace veltrane
