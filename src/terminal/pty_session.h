#pragma once

// A shell in a pseudo-terminal: started in a session of its own (so the terminal is its
// controlling terminal and every job it starts belongs to that session), written to, resized,
// read as raw bytes, and ended with everything in its session.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace veltrane {

struct PtyOptions {
  std::string program;                                           // an absolute path
  std::vector<std::string> arguments;                            // after the program's name
  std::string folder;                                            // the working folder
  std::vector<std::pair<std::string, std::string>> environment;  // set on top of the program's own
  int columns = 80;
  int rows = 24;
};

// The user's login shell from the password database when it can be run, else /bin/sh.
std::string login_shell();

#ifdef _WIN32
// Windows has no session signals. Terminals are not part of the Windows build yet (ConPTY would
// serve them): PtySession::start fails there with kNoTerminalsText.
inline constexpr int SIGHUP = 1;
inline constexpr int SIGKILL = 9;
inline constexpr const char* kNoTerminalsText = "Terminals are not available on this system";
#endif

// How many bytes of input may wait for a program that does not read.
inline constexpr std::size_t kPtyInputLimit = 1 << 20;

class PtySession {
 public:
  // Starts the program on a new pseudo-terminal. A program that cannot be started fails here
  // with the system's error text.
  static Result<std::shared_ptr<PtySession>> start(const PtyOptions& options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t pid() const { return pid_; }

  // Queues bytes to be sent as if typed (keys, a paste, Ctrl+C as 0x03); `exchange` writes them
  // as the terminal takes them. Fails when more than kPtyInputLimit bytes wait already (the
  // program is not reading).
  Status write(std::string_view bytes);
  // Sets the terminal's size; the foreground job gets SIGWINCH.
  Status resize(int columns, int rows);

  enum class Read { kData, kIdle, kClosed };
  // Waits up to `wait` for output or for input to send; sends what the terminal takes of the
  // queued input and reads what it printed (at most 64 KiB) into `bytes`. kClosed once no process
  // holds the terminal any more. One thread calls it.
  Read exchange(std::string& bytes, std::chrono::milliseconds wait);

  // Whether the shell itself has exited (it is not reaped here).
  bool shell_exited();

  // Sends `signal` to every process of the shell's session.
  void signal_session(int signal);
  // Reaps the shell: its exit code, or 128 + the signal that ended it.
  int wait_exit();

 private:
  PtySession(int master, pid_t pid, int wake_read, int wake_write)
      : master_(master), pid_(pid), wake_read_(wake_read), wake_write_(wake_write) {}
  void send_pending();
  int master_;
  pid_t pid_;
  int wake_read_;  // a byte arrives here when input is queued
  int wake_write_;
  std::mutex mutex_;
  std::string pending_;  // input not yet taken by the terminal
  bool reaped_ = false;
  int exit_code_ = -1;
};

}  // namespace veltrane
