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

// How long a stopped command has after SIGTERM before SIGKILL.
inline constexpr int kStopGraceMilliseconds = 2000;

// Where commands of the terminal run: the project folder (checked as a project root) or, without
// a root, the user's home folder (USERPROFILE, else HOME, else the current folder).
Result<std::string> command_folder(const std::optional<std::string>& root);

// Runs one command line through "/bin/sh -c" in the project folder (or, without a root, in the
// user's home folder) with standard input on /dev/null, in a process group of its own, and
// waits for the shell. Once the shell has exited, children it left in the background are not
// waited for. A command still running when the program exits has its process group ended.
Result<CommandOutput> run_project_command(const std::optional<std::string>& root,
                                          const std::string& command);

// Ends the process group of the running command (SIGTERM, then SIGKILL after the grace period);
// its run_project_command then replies with the output so far and no code. False when no
// command runs. A program that moves itself into a session or group of its own (setsid, a
// daemon) is out of reach.
bool stop_project_command();

}  // namespace veltrane
