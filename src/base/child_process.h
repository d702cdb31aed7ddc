#pragma once

// Running a child program with its output captured: argument vector (no shell quoting), working
// folder, environment additions, output limits, own process group, and a control through which
// other threads end that group.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace veltrane {

// Lets other threads end the process group of the child that run_child is waiting for. Serves
// one child at a time: give it to a spec with `own_process_group`.
class ChildControl {
 public:
  explicit ChildControl(std::chrono::milliseconds grace);
  ~ChildControl();
  ChildControl(const ChildControl&) = delete;
  ChildControl& operator=(const ChildControl&) = delete;

  // Sends SIGTERM to the child's process group now, and SIGKILL once the grace period has passed
  // if any of the group is still there. False when no child is running. A second call while the
  // first is under way changes nothing and is true as well.
  bool stop();

  // For the end of the program: SIGTERM to the group, up to `wait` for the child to end, then
  // SIGKILL to whatever is left. Returns at once when no child is running.
  void end_now(std::chrono::milliseconds wait);

 private:
  friend class ChildRun;
  const std::chrono::milliseconds grace_;
  std::mutex mutex_;
  std::condition_variable finished_;
  bool running_ = false;
  int pid_ = 0;  // the group's leader once started
  bool stopping_ = false;
  std::chrono::steady_clock::time_point kill_at_;
  int wake_read_ = -1;  // a byte arrives here on every stop
  int wake_write_ = -1;
#ifdef _WIN32
  void* job_ = nullptr;         // the job object holding the child's tree while it runs
  void* wake_event_ = nullptr;  // set on every stop
#endif
};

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
  // Stop reading the output once the program itself has exited, with what has been written so
  // far: children it left running in the background may hold the pipes open for long.
  bool stop_reading_at_exit = false;
  ChildControl* control = nullptr;  // with own_process_group: lets others stop the child
  // Sees each piece of standard error as it is read (progress lines), on the waiting thread,
  // before the limit is applied.
  std::function<void(std::string_view)> on_stderr;
  // The same for standard output (a stream of records read as Git writes them).
  std::function<void(std::string_view)> on_stdout;
#ifdef _WIN32
  // The arguments go on the command line as they are, joined by spaces: for cmd.exe, which reads
  // its own line instead of the C runtime's splitting.
  bool verbatim_arguments = false;
#endif
};

struct ChildOutput {
  std::string stdout_bytes;  // raw bytes, at most stdout_limit
  std::string stderr_bytes;
  std::optional<int> exit_code;    // absent when a signal ended the process
  std::optional<int> term_signal;  // the signal that ended it
  bool stopped = false;            // ended through its ChildControl
};

// Starts the program with standard input on `input_file` (/dev/null unless given), drains both
// output streams concurrently and waits for it to exit. A start failure is the system's error text
// alone; the caller adds its own prefix.
Result<ChildOutput> run_child(const ChildSpec& spec);

// The file the program of `spec` would be started from (a name without "/" looked up in PATH as
// run_child does), or the system's error text when there is none.
Result<std::string> resolve_program(const ChildSpec& spec);

// A spec that runs one command line in the system's shell: /bin/sh -c on POSIX,
// cmd.exe /d /s /c on Windows.
ChildSpec shell_command_spec(std::string_view command_line);

#ifdef _WIN32
// One argument quoted for a Windows command line so that the C runtime's splitting gives it back
// unchanged.
std::wstring quote_windows_argument(std::wstring_view argument);
#endif

}  // namespace veltrane
