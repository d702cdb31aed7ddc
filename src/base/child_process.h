#pragma once

// Running a child program with its output captured: argument vector (no shell quoting), working
// folder, environment additions, output limits, own process group and time-outs.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace veltrane {

struct ChildSpec {
  // A name without "/" is looked up in PATH (the PATH of `environment` when it sets one).
  std::string program;
  std::vector<std::string> arguments;  // after the program name
  std::string working_folder;          // empty: the current folder
  std::string input_file;              // standard input; empty: /dev/null
  // Variables set on top of the program's own environment.
  std::vector<std::pair<std::string, std::string>> environment;
  std::size_t stdout_limit =
      static_cast<std::size_t>(-1);  // bytes kept; the rest is read and dropped
  std::size_t stderr_limit = static_cast<std::size_t>(-1);
  bool own_process_group = false;  // so the whole tree can be signalled later
};

struct ChildOutput {
  std::string stdout_bytes;  // raw bytes, at most stdout_limit
  std::string stderr_bytes;
  std::optional<int> exit_code;    // absent when a signal ended the process
  std::optional<int> term_signal;  // the signal that ended it
};

// Starts the program with standard input on `input_file` (/dev/null unless given), drains both
// output streams concurrently and waits for it to exit. A start failure is the system's error text
// alone; the caller adds its own prefix.
Result<ChildOutput> run_child(const ChildSpec& spec);

}  // namespace veltrane
