#pragma once

// Blame as Git finds it: `git blame --incremental` read as it is written, so a long file's first
// lines are known long before its last.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "commands/command_table.h"

namespace veltrane {

// One run of lines from the same commit, with the commit's details the first time it is named.
struct BlameGroup {
  std::string commit;  // 40 hexadecimal digits; all zeros for lines not committed yet
  int line = 0;        // the first line in the file (1-based)
  int count = 0;
  // Known the first time the commit appears.
  std::optional<std::string> author;
  std::optional<std::int64_t> time;  // seconds since 1970
  std::optional<std::string> summary;
};

Json to_json(const BlameGroup& group);

// Reads `--incremental` output in pieces however they come and hands each group once its
// "filename" line has arrived.
class BlameReader {
 public:
  explicit BlameReader(std::function<void(BlameGroup)> on_group);
  void add(std::string_view chunk);

 private:
  void take_line(std::string_view line);
  std::function<void(BlameGroup)> on_group_;
  std::string pending_;
  std::optional<BlameGroup> group_;
};

void register_git_blame_commands(CommandTable& table);

}  // namespace veltrane
