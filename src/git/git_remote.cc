/*
 * Turns an operation name into Git's arguments and reads the remote list and progress text that
 * Git prints. ProgressLines keeps the unfinished end of a chunk for the next call, so one object
 * must get the chunks of one run in order.
 */
#include "git/git_remote.h"

#include "base/utf8.h"
#include "git/git_overview.h"

namespace veltrane {

Result<RemoteOperation> parse_remote_operation(const std::string& name) {
  if (name == "fetch") return RemoteOperation::kFetch;
  if (name == "pull") return RemoteOperation::kPull;
  if (name == "push") return RemoteOperation::kPush;
  return fail("Unknown remote operation: " + name);
}

std::vector<std::string> remote_arguments(RemoteOperation operation, bool has_upstream,
                                          const std::string& remote) {
  switch (operation) {
    case RemoteOperation::kFetch:
      return {"fetch", "--progress"};
    case RemoteOperation::kPull:
      return {"pull", "--progress"};
    case RemoteOperation::kPush:
      if (has_upstream) return {"push", "--progress"};
      // HEAD makes Git push the current branch under its own name.
      return {"push", "--progress", "--set-upstream", remote, "HEAD"};
  }
  return {};
}

std::optional<std::string> pick_remote(std::string_view remotes) {
  std::optional<std::string> first;
  for (const auto& line : split_git_lines(remotes)) {
    std::string name(utf8::trim_whitespace(line));
    if (name.empty()) continue;
    if (name == "origin") return name;
    if (!first) first = name;
  }
  return first;
}

std::optional<std::string> ProgressLines::add(std::string_view chunk) {
  std::optional<std::string> last;
  for (char c : chunk) {
    if (c == '\r' || c == '\n') {
      std::string line(utf8::trim_whitespace(pending_));
      // Decoding waits for the whole line, so a character split between two chunks stays intact.
      if (!line.empty()) last = utf8::lossy(line);
      pending_.clear();
    } else if (pending_.size() < 4096) {
      // Further bytes of a line are dropped until it ends, which bounds the buffer at 4096 bytes.
      pending_.push_back(c);
    }
  }
  return last;
}

}  // namespace veltrane
