#pragma once

// Test support for the workspace tests: running a body in a forked child, optionally as an
// unprivileged user so that access rights apply even when the tests run as root. POSIX only: the
// tests that need it are skipped on Windows.

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace veltrane::testing {

// Runs `body` in a forked child and returns the text it produced ("setuid" when dropping
// privileges failed).
inline std::string in_child(const std::function<std::string()>& body, bool unprivileged = false) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string text;
    if (unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      text = "setuid";
    } else {
      text = body();
    }
    std::size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return text;
}

}  // namespace veltrane::testing
#endif
