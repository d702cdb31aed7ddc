#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "base/child_posix.h"
#include "base/system_error.h"

namespace veltrane {
namespace {

// In the child, between fork and exec: only async-signal-safe calls. Sends errno to `report` and
// ends the child.
[[noreturn]] void give_up(int report) {
  int error = errno;
  (void)!::write(report, &error, sizeof error);
  ::_exit(127);
}

[[noreturn]] void become_child(const char* program, char* const* argv, char* const* envp,
                               const ChildLaunch& launch, pid_t parent, int report) {
  end_with_parent(parent);
  if (launch.own_process_group && ::setpgid(0, 0) != 0) give_up(report);
  // This process ignores some signals (SIGPIPE, SIGXFSZ) and may block others on the calling
  // thread: the child starts with the defaults and nothing blocked.
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGXFSZ, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  int input = launch.input_fd;
  if (launch.input_path != nullptr) {
    input = ::open(launch.input_path, O_RDONLY);
    if (input < 0) give_up(report);
  }
  if (::dup2(input, 0) < 0 || ::dup2(launch.output_fd, 1) < 0 || ::dup2(launch.error_fd, 2) < 0) {
    give_up(report);
  }
  if (launch.folder != nullptr && launch.folder[0] != '\0' && ::chdir(launch.folder) != 0) {
    give_up(report);
  }
  ::execve(program, argv, envp);
  give_up(report);
}

// Read ends at end of file once this process has ended, however it ends: nothing is ever written
// to it and only this process holds its write end. -1 when it could not be made.
int end_of_this_process() {
  static int read_end = -1;
  static std::once_flag made;
  std::call_once(made, [] {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) read_end = ends[0];  // the write end stays open for good
  });
  return read_end;
}

// The session of a process (field 6 of /proc/PID/stat) or -1; async-signal-safe.
long session_of(const char* pid) {
  char path[64] = "/proc/";
  std::size_t at = 6;
  for (const char* c = pid; *c != '\0' && at < sizeof path - 6; ++c) path[at++] = *c;
  for (const char* c = "/stat"; *c != '\0'; ++c) path[at++] = *c;
  path[at] = '\0';
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[512];
  ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return -1;
  // After the name's last ")": state, ppid, pgrp, session.
  ssize_t k = n - 1;
  while (k >= 0 && text[k] != ')') --k;
  if (k < 0) return -1;
  int field = 0;
  long value = -1;
  for (++k; k < n; ++k) {
    if (text[k] == ' ') {
      if (++field > 4) break;
      value = 0;
    } else if (field == 4 && text[k] >= '0' && text[k] <= '9') {
      value = value * 10 + (text[k] - '0');
    } else if (field == 4) {
      return -1;
    }
  }
  return field >= 4 ? value : -1;
}

// SIGKILL to every process of the session; async-signal-safe (getdents64 on /proc).
void kill_session(pid_t session) {
  int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return;
  alignas(8) char buffer[8192];
  while (true) {
    long got = ::syscall(SYS_getdents64, proc, buffer, sizeof buffer);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      auto* entry = reinterpret_cast<dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] < '1' || name[0] > '9') continue;
      if (session_of(name) != session) continue;
      long pid = 0;
      for (const char* c = name; *c >= '0' && *c <= '9'; ++c) pid = pid * 10 + (*c - '0');
      ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
  }
  ::close(proc);
}

// The watcher, detached from this process: waits for the leader's end or this process's end,
// whichever comes first, and in the second case ends the leader's group or session.
[[noreturn]] void watch(pid_t leader, int leader_exit, int this_process_end, bool whole_session) {
  ::setsid();  // out of this process's group and terminal: their signals do not reach it
  if (::dup2(this_process_end, 0) < 0 || ::dup2(leader_exit, 1) < 0) ::_exit(1);
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, 2u, ~0u, 0u) != 0)
#endif
  {
    for (int fd = 2; fd < 4096; ++fd) ::close(fd);
  }
  pollfd fds[2] = {{0, POLLIN, 0}, {1, POLLIN, 0}};
  while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
  }
  // A leader's parent-death signal comes when the thread that started it ends, which may be
  // before this process's last thread has gone and its descriptors are closed: a leader that
  // ended first is given a moment for this process's end to show.
  pollfd ended{0, POLLIN, 0};
  int waited;
  while ((waited = ::poll(&ended, 1, 1000)) < 0 && errno == EINTR) {
  }
  if (waited <= 0) ::_exit(0);
  for (int round = 0; round < 2; ++round) {
    ::kill(-leader, SIGKILL);
    if (whole_session) kill_session(leader);
  }
  ::_exit(0);
}

}  // namespace

void end_descendants_with_this_process(pid_t leader, bool whole_session) {
#ifdef SYS_pidfd_open
  int this_process_end = end_of_this_process();
  if (this_process_end < 0) return;
  int leader_exit = static_cast<int>(::syscall(SYS_pidfd_open, leader, 0));
  if (leader_exit < 0) return;
  // Started twice over so that the watcher is nobody's child here and needs no reaping.
  pid_t middle = ::fork();
  if (middle == 0) {
    if (::fork() == 0) watch(leader, leader_exit, this_process_end, whole_session);
    ::_exit(0);
  }
  ::close(leader_exit);
  if (middle > 0) {
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
#else
  (void)leader;
  (void)whole_session;
#endif
}

void end_with_parent(pid_t parent) {
#ifdef __linux__
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  // The parent may have ended before the request above: the child is then an orphan already.
  if (::getppid() != parent) ::_exit(127);
}

Result<pid_t> launch_child(const char* program, char* const* argv, char* const* envp,
                           const ChildLaunch& launch) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return fail(last_system_error_text());
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    become_child(program, argv, envp, launch, parent, report[1]);
  }
  int fork_error = errno;
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return fail(system_error_text(fork_error));
  }
  // The report pipe closes at exec; an error number comes through it when the start failed.
  int child_error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == sizeof child_error) {
    reap_child(pid);
    return fail(system_error_text(child_error));
  }
  if (launch.own_process_group) end_descendants_with_this_process(pid, false);
  return pid;
}

}  // namespace veltrane
