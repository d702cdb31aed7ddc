#pragma once

// Runs one shell command of the terminal in the project folder (`/bin/sh -c`, own process group,
// standard input /dev/null) and collects its output and exit code.

#include <cstddef>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace veltrane {

inline constexpr std::size_t kCommandLimit = 2000;         // UTF-8 bytes after trimming
inline constexpr std::size_t kCommandOutputLimit = 65536;  // bytes kept per stream

struct CommandOutput {
  std::string stdout_text;  // lossy UTF-8 of the first bytes of each stream
  std::string stderr_text;
  std::optional<int> code;  // absent when a signal ended the shell
};

Json to_json(const CommandOutput& output);

// Runs one command line through "/bin/sh -c" in the project folder (or, without a root, in the
// user's home folder) with standard input on /dev/null, in a process group of its own, and
// waits for it.
Result<CommandOutput> run_project_command(const std::optional<std::string>& root,
                                          const std::string& command);

}  // namespace veltrane
