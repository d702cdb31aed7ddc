/*
 * Runs a child process with its standard streams on pipes and moves bytes through them with one
 * poll loop step per exchange call. Other threads queue input in pending_ under the mutex and put
 * a byte in the wake pipe, which gets exchange out of poll to send it. The same mutex guards
 * reaped_, which signalling and exit checks consult so that they do not use the pid after it has
 * been given back. The destructor kills and reaps a server that was not waited for.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "base/child_posix.h"
#include "base/child_process.h"
#include "base/system_error.h"
#include "lsp/server_process.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace veltrane::lsp {
namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

void close_all(std::initializer_list<int> fds) {
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
}

// A descriptor that becomes readable when the process exits; -1 where the kernel has none.
int open_exit_watch(pid_t pid) {
#ifdef SYS_pidfd_open
  // On failure the result is -1 as well, and exchange then falls back to asking exited().
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
#else
  (void)pid;
  return -1;
#endif
}

// Writes without the process-wide SIGPIPE a closed pipe would raise: the signal is blocked on this
// thread for the call and a pending one is taken back.
ssize_t write_quietly(int fd, const char* data, std::size_t size) {
  sigset_t pipe_signal, before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  ssize_t written;
  do {
    written = ::write(fd, data, size);
  } while (written < 0 && errno == EINTR);
  // The calls below may change errno, and send_pending tells a full pipe from a closed one by it.
  int error = errno;
  if (written < 0 && error == EPIPE) {
    // A zero timeout takes a pending signal without waiting for one. This has to happen before the
    // old mask returns, or the signal would be delivered at that moment.
    timespec none{};
    while (::sigtimedwait(&pipe_signal, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return written;
}

}  // namespace

Result<std::shared_ptr<ServerProcess>> ServerProcess::start(
    const std::vector<std::string>& command, const std::string& folder,
    const std::vector<std::pair<std::string, std::string>>& environment) {
  if (command.empty()) return fail(system_error_text(ENOENT));
  ChildSpec lookup;
  lookup.program = command[0];
  auto program = resolve_program(lookup);
  if (!program) return std::move(program).take_error();

  // Close-on-exec keeps these descriptors out of other programs started meanwhile. A stray copy of
  // a write end would keep its reader from ever seeing the end of the stream.
  int in_pipe[2], out_pipe[2], err_pipe[2], wake[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) return fail(last_system_error_text());
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    auto text = last_system_error_text();
    close_all({in_pipe[0], in_pipe[1]});
    return fail(text);
  }
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    auto text = last_system_error_text();
    close_all({in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]});
    return fail(text);
  }
  // Both ends are non-blocking: wake must not stall on a full pipe, and exchange empties the pipe
  // by reading until a read fails.
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    auto text = last_system_error_text();
    close_all({in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]});
    return fail(text);
  }

  // argv needs writable character pointers. They point into these strings, so the vector must stay
  // unchanged and alive until the launch returns.
  std::vector<std::string> argument_texts = command;
  std::vector<char*> argv;
  for (auto& text : argument_texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  ChildLaunch launch;
  launch.input_fd = in_pipe[0];
  launch.output_fd = out_pipe[1];
  launch.error_fd = err_pipe[1];
  launch.folder = folder.c_str();
  launch.own_process_group = true;
  // This program's environment, with the given variables in place of any of the same name.
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    bool replaced = false;
    for (const auto& [name, value] : environment) {
      // The "=" check makes the whole name match: a given PATH replaces "PATH=/bin" but leaves
      // "PATHEXT=x" alone.
      replaced = replaced || (text.size() > name.size() && text.substr(0, name.size()) == name &&
                              text[name.size()] == '=');
    }
    if (!replaced) variables.emplace_back(text);
  }
  for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& text : variables) envp.push_back(text.data());
  envp.push_back(nullptr);
  auto started = launch_child(program->c_str(), argv.data(), envp.data(), launch);
  // The parent drops the child's ends whether or not the launch worked. Holding on to the write
  // ends would hide the end of the server's output from exchange.
  close_all({in_pipe[0], out_pipe[1], err_pipe[1]});
  if (!started) {
    close_all({in_pipe[1], out_pipe[0], err_pipe[0], wake[0], wake[1]});
    return std::move(started).take_error();
  }
  const pid_t pid = *started;

  std::shared_ptr<ServerProcess> process(new ServerProcess());
  process->pid_ = pid;
  process->input_ = in_pipe[1];
  process->output_ = out_pipe[0];
  process->errors_ = err_pipe[0];
  process->wake_read_ = wake[0];
  process->wake_write_ = wake[1];
  process->exit_watch_ = open_exit_watch(pid);
  // These are the parent's ends; the child's ends have their own file status flags and stay
  // blocking, as programs expect of standard streams.
  for (int fd : {process->input_, process->output_, process->errors_}) set_nonblocking(fd);
  return process;
}

ServerProcess::~ServerProcess() {
  close_all({input_, output_, errors_, exit_watch_, wake_read_, wake_write_});
  if (!reaped_) {
    // Killing comes first, since wait_exit would otherwise block for as long as the server chose
    // to run. Reaping leaves no zombie behind.
    kill_group();
    wait_exit();
  }
}

Status ServerProcess::write(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    // A message is queued whole or refused whole, so a refusal never leaves half a frame in the
    // stream.
    if (pending_.size() + bytes.size() > kServerInputLimit) {
      return fail("The language server is not reading: " + std::to_string(kServerInputLimit >> 20) +
                  " MiB of messages wait for it");
    }
    pending_.append(bytes);
  }
  // The lock is released by now, so the thread woken in exchange need not wait for it.
  wake();
  return Ok{};
}

void ServerProcess::wake() {
  char one = 1;
  (void)!::write(wake_write_, &one, 1);
}

void ServerProcess::send_pending() {
  std::lock_guard lock(mutex_);
  while (!pending_.empty() && input_ >= 0) {
    // The pipe may take just part of the queue; what it took is erased and the rest stays in order
    // for the next try. Holding the lock is brief because the descriptor does not block.
    ssize_t written = write_quietly(input_, pending_.data(), pending_.size());
    if (written < 0 && errno == EAGAIN) return;  // full for now
    if (written <= 0) {
      // The server closed its input: nothing more can reach it.
      pending_.clear();
      ::close(input_);
      input_ = -1;
      return;
    }
    pending_.erase(0, static_cast<std::size_t>(written));
  }
}

void ServerProcess::drain_stderr() {
  char chunk[4096];
  while (errors_ >= 0) {
    // Reading goes on until the pipe is empty, so a server that logs a lot does not block on its
    // standard error.
    ssize_t got = ::read(errors_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0 || (got < 0 && errno != EAGAIN)) {
      ::close(errors_);
      errors_ = -1;
      return;
    }
    if (got < 0) return;
    std::lock_guard lock(mutex_);
    stderr_tail_.append(chunk, static_cast<std::size_t>(got));
    // With 4000 bytes kept and 4096 new ones, the oldest 4000 are dropped and 4096 remain.
    if (stderr_tail_.size() > kStderrTailBytes) {
      stderr_tail_.erase(0, stderr_tail_.size() - kStderrTailBytes);
    }
  }
}

ServerProcess::Read ServerProcess::exchange(std::string& bytes, std::chrono::milliseconds wait) {
  bytes.clear();
  if (output_closed_) return Read::kClosed;
  bool sending;
  {
    std::lock_guard lock(mutex_);
    // Writability is polled just when input waits: an empty pipe is writable all the time and
    // would make poll return at once in a busy loop.
    sending = !pending_.empty() && input_ >= 0;
  }
  // Negative descriptors (closed, or nothing to send) are skipped by poll.
  pollfd all[5] = {{output_, POLLIN, 0},
                   {wake_read_, POLLIN, 0},
                   {errors_, POLLIN, 0},
                   {sending ? input_ : -1, POLLOUT, 0},
                   {exit_watch_, POLLIN, 0}};
  int polled = ::poll(all, 5, static_cast<int>(wait.count()));
  // A signal can interrupt poll; reporting idle lets the caller simply call again.
  if (polled < 0) return Read::kIdle;
  if (all[1].revents & POLLIN) {
    char drained[64];
    while (::read(wake_read_, drained, sizeof drained) > 0) {
    }
  }
  // Runs whatever poll said about the input pipe, so bytes queued during the wait go out in this
  // same call.
  send_pending();
  if (all[2].revents & (POLLIN | POLLHUP | POLLERR)) drain_stderr();
  // The exit is looked up before the read below, so whatever the server wrote before exiting is
  // already in the pipe. Data is returned first, and an empty read after the exit means closed.
  bool gone = exit_watch_ >= 0 ? (all[4].revents & POLLIN) != 0 : exited();
  if ((all[0].revents & (POLLIN | POLLHUP | POLLERR)) || gone) {
    bytes.resize(kReadBytes);
    ssize_t got;
    do {
      got = ::read(output_, bytes.data(), bytes.size());
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return Read::kData;
    }
    bytes.clear();
    // The end of its output, or an exited server whose output is all read (its children may
    // still hold the pipe: what they write has nowhere to go).
    if (got == 0 || (got < 0 && errno != EAGAIN) || gone) {
      output_closed_ = true;
      return Read::kClosed;
    }
  }
  return Read::kIdle;
}

bool ServerProcess::exited() {
  std::lock_guard lock(mutex_);
  if (reaped_) return true;
  return child_has_ended(pid_);
}

void ServerProcess::terminate_group() { signal_group(SIGTERM); }
void ServerProcess::kill_group() { signal_group(SIGKILL); }

void ServerProcess::signal_group(int signal) {
  // Until the server is reaped its pid (the group's id) cannot name another process group.
  std::lock_guard lock(mutex_);
  // The negative pid in the call below addresses the whole group, and after reaping that number
  // may belong to strangers.
  if (reaped_) return;
  ::kill(-pid_, signal);
}

int ServerProcess::wait_exit() {
  // Waits for the exit without reaping, so that signalling never names a recycled pid.
  return wait_and_reap_once(pid_, mutex_, reaped_, exit_code_);
}

std::string ServerProcess::stderr_tail() {
  std::lock_guard lock(mutex_);
  return stderr_tail_;
}

}  // namespace veltrane::lsp
