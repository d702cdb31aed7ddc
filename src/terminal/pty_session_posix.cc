/*
 * Runs a program on a new pseudo-terminal and passes bytes between it and the caller. `start`
 * forks and learns through a close-on-exec pipe whether the exec worked; the object then holds the
 * master end and a wake pipe. `write` only queues bytes under the mutex and wakes `exchange`,
 * which sends them through `send_pending` and reads the output. Signalling finds the session's
 * processes in /proc by the shell's pid, which is also the session's id, so it has to come before
 * `wait_exit` reaps the shell.
 */
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "base/child_posix.h"
#include "base/system_error.h"
#include "terminal/pty_session.h"

extern char** environ;

namespace veltrane {
namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

// The environment of the new program: ours with `overrides` set, as "NAME=value" texts.
std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
  // Keyed by name, so an override replaces the inherited value instead of adding a second entry
  // with the same name.
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    auto equals = text.find('=');
    // Only the first '=' splits: "A=b=c" gives the name A and the value "b=c". An entry without
    // one is dropped.
    if (equals == std::string_view::npos) continue;
    variables[std::string(text.substr(0, equals))] = std::string(text.substr(equals + 1));
  }
  for (const auto& [name, value] : overrides) variables[name] = value;
  std::vector<std::string> list;
  for (const auto& [name, value] : variables) list.push_back(name + "=" + value);
  return list;
}

// The pointers lead into the strings of `texts`, which must stay alive and unchanged until the
// exec. The closing null is how execve finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  for (auto& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void become_program(pid_t parent, int slave, int report, const char* folder,
                                 char* const* argv, char* const* envp) {
  end_with_parent(parent);
  // login_tty starts the new session and makes the slave its controlling terminal and its standard
  // input, output and error.
  if (::login_tty(slave) != 0 || ::chdir(folder) != 0) {
    int error = errno;
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
  }
  // The program ignores some signals (SIGPIPE, SIGXFSZ) and may block others: the shell gets the
  // defaults.
  for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) {
    ::signal(signal, SIG_DFL);
  }
  // A signal mask survives exec, so a signal left blocked here would stay blocked in the new
  // program.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(argv[0], argv, envp);
  // Reached only when execve failed, as it does not return on success.
  int error = errno;
  (void)!::write(report, &error, sizeof error);
  ::_exit(127);
}

// The session a process belongs to (field 6 of /proc/PID/stat), or -1.
pid_t session_of(const char* pid) {
  std::ifstream stat(std::string("/proc/") + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The command name stands in parentheses and may itself contain spaces or ')', so the last ')'
  // ends it: "40 (a) b) S 7 40 12" gives session 12. A process that ended after /proc was listed
  // leaves the text empty and gives -1.
  auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // After ") ": state, ppid, pgrp, session.
  char state = 0;
  long parent = 0, group = 0, session = 0;
  if (std::sscanf(text.c_str() + close + 1, " %c %ld %ld %ld", &state, &parent, &group, &session) !=
      4) {
    return -1;
  }
  return static_cast<pid_t>(session);
}

}  // namespace

std::string login_shell() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry; a null `found` tells that case.
  // `pw_shell` points into `buffer`, and returning it copies the text out.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_shell != nullptr && found->pw_shell[0] == '/' &&
      ::access(found->pw_shell, X_OK) == 0) {
    return found->pw_shell;
  }
  return "/bin/sh";
}

Result<std::shared_ptr<PtySession>> PtySession::start(const PtyOptions& options) {
  // Everything that allocates is built before the fork, since the child may not allocate. These
  // vectors own the texts that `argv` and `envp` point to.
  std::vector<std::string> argument_texts = {options.program};
  argument_texts.insert(argument_texts.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environment_texts = environment_with(options.environment);
  std::vector<char*> argv = pointers(argument_texts);
  std::vector<char*> envp = pointers(environment_texts);

  winsize size{};
  size.ws_col = static_cast<unsigned short>(options.columns);
  size.ws_row = static_cast<unsigned short>(options.rows);
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    return fail(last_system_error_text());
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    auto text = last_system_error_text();
    ::close(master);
    ::close(slave);
    return fail(text);
  }
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(master);
    ::close(report[0]);
    become_program(parent, slave, report[1], options.folder.c_str(), argv.data(), envp.data());
  }
  // Saved before the closes, which may change errno. Closing the slave here leaves the terminal
  // held by the child's side alone, so its end can be noticed; closing `report[1]` lets the read
  // below reach end of file.
  int fork_error = errno;
  ::close(slave);
  ::close(report[1]);
  if (pid < 0) {
    ::close(master);
    ::close(report[0]);
    return fail(system_error_text(fork_error));
  }
  // A successful exec closes the pipe and the read gives 0 bytes. A failure sends the child's
  // errno, for example 2 for a missing program.
  int child_error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == sizeof child_error) {
    ::close(master);
    ::waitpid(pid, nullptr, 0);
    return fail(system_error_text(child_error));
  }
  // Non-blocking at both ends: `exchange` drains the pipe until it is empty, and `write` does not
  // stall when it is full.
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    auto text = last_system_error_text();
    ::close(master);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return fail(text);
  }
  // The shell's jobs end with this process too (the shell itself by its parent-death signal).
  end_descendants_with_this_process(pid, true);
  // Input is written as the terminal takes it, never blocking the caller.
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<PtySession>(new PtySession(master, pid, wake[0], wake[1]));
}

PtySession::~PtySession() {
  ::close(master_);
  ::close(wake_read_);
  ::close(wake_write_);
  // The kill comes first: `wait_exit` would otherwise last as long as the shell does.
  if (!reaped_) {
    signal_session(SIGKILL);
    wait_exit();
  }
}

Status PtySession::write(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    // The bytes are queued whole or not at all: with 1048570 waiting, 6 more fit and 7 are
    // refused.
    if (pending_.size() + bytes.size() > kPtyInputLimit) {
      return fail("The terminal is not taking input: the program in it does not read");
    }
    pending_.append(bytes);
  }
  // Wakes a poll that began with an empty queue and so does not watch for POLLOUT. If the pipe is
  // full the byte is lost without harm, as a wake-up is already waiting.
  char one = 1;
  (void)!::write(wake_write_, &one, 1);
  return Ok{};
}

Status PtySession::resize(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) return fail(last_system_error_text());
  return Ok{};
}

void PtySession::send_pending() {
  std::lock_guard lock(mutex_);
  while (!pending_.empty()) {
    ssize_t written = ::write(master_, pending_.data(), pending_.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // full for now (EAGAIN), or gone: reading will tell
    pending_.erase(0, static_cast<std::size_t>(written));
  }
}

PtySession::Read PtySession::exchange(std::string& bytes, std::chrono::milliseconds wait) {
  bool sending;
  {
    std::lock_guard lock(mutex_);
    // POLLOUT is asked for only while input waits; a terminal with room would otherwise end every
    // poll at once and make the caller spin.
    sending = !pending_.empty();
  }
  pollfd ready[2] = {{master_, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0},
                     {wake_read_, POLLIN, 0}};
  int polled = ::poll(ready, 2, static_cast<int>(wait.count()));
  if (polled <= 0) return Read::kIdle;
  if (ready[1].revents & POLLIN) {
    char drained[64];
    while (::read(wake_read_, drained, sizeof drained) > 0) {
    }
    send_pending();
  }
  if (ready[0].revents & POLLOUT) send_pending();
  // A hang-up still goes on to the read, whose result decides between remaining output and
  // kClosed.
  if (!(ready[0].revents & (POLLIN | POLLHUP | POLLERR))) return Read::kIdle;
  bytes.resize(kReadBytes);
  ssize_t got;
  do {
    got = ::read(master_, bytes.data(), bytes.size());
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    bytes.clear();
    // EIO: every process that held the terminal is gone.
    return got < 0 && errno == EAGAIN ? Read::kIdle : Read::kClosed;
  }
  bytes.resize(static_cast<std::size_t>(got));
  return Read::kData;
}

bool PtySession::shell_exited() {
  std::lock_guard lock(mutex_);
  // Once reaped, the pid may name another process, so the flag answers first.
  if (reaped_) return true;
  return child_has_ended(pid_);
}

void PtySession::signal_session(int signal) {
  // Until the shell is reaped its pid (the session's id) cannot name another process.
  std::lock_guard lock(mutex_);
  if (reaped_) return;
  ::kill(-pid_, signal);
  // The kill above reaches only the shell's own process group. An interactive shell gives each job
  // its own group within the same session, so the rest are found through /proc.
  if (DIR* processes = ::opendir("/proc")) {
    while (dirent* entry = ::readdir(processes)) {
      if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
      if (session_of(entry->d_name) == pid_) ::kill(std::atoi(entry->d_name), signal);
    }
    ::closedir(processes);
  }
}

int PtySession::wait_exit() {
  // Waits for the exit without reaping, so that signalling never names a recycled pid.
  return wait_and_reap_once(pid_, mutex_, reaped_, exit_code_);
}

}  // namespace veltrane
