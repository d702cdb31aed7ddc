#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/child_posix.h"
#include "base/child_process.h"
#include "base/system_error.h"

extern char** environ;

namespace veltrane {
namespace {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Resolves a program name the way a shell does: a name with "/" is taken as it is.
Result<std::string> find_program(const ChildSpec& spec) {
  if (spec.program.find('/') != std::string::npos) return spec.program;
  std::string path_list;
  bool path_given = false;
  for (const auto& [name, value] : spec.environment) {
    if (name == "PATH") {
      path_list = value;
      path_given = true;
    }
  }
  if (!path_given) {
    const char* env_path = std::getenv("PATH");
    path_list = env_path ? env_path : "/usr/local/bin:/usr/bin:/bin";
  }
  std::size_t start = 0;
  while (start <= path_list.size()) {
    std::size_t end = path_list.find(':', start);
    if (end == std::string::npos) end = path_list.size();
    std::string folder = path_list.substr(start, end - start);
    if (folder.empty()) folder = ".";
    std::string candidate = folder + "/" + spec.program;
    if (is_executable_file(candidate)) return candidate;
    start = end + 1;
  }
  return fail(system_error_text(ENOENT));
}

std::vector<std::string> build_environment(const ChildSpec& spec) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    bool overridden = false;
    for (const auto& [key, value] : spec.environment) overridden = overridden || key == name;
    if (!overridden) env.push_back(std::move(entry));
  }
  for (const auto& [key, value] : spec.environment) env.push_back(key + "=" + value);
  return env;
}

// A descriptor that becomes readable when the process exits; -1 where the kernel has none.
int open_exit_watch(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Whether a process of the group is still running; zombies waiting for a parent to reap them
// do not count.
bool group_has_live_member(pid_t group) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return ::kill(-group, 0) == 0;
  bool found = false;
  while (dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    std::string path = std::string("/proc/") + entry->d_name + "/stat";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char text[512];
    ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) continue;
    text[n] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold anything, so read after its last ")".
    const char* after = std::strrchr(text, ')');
    char state = 0;
    long parent = 0;
    long process_group = 0;
    if (after == nullptr ||
        std::sscanf(after + 1, " %c %ld %ld", &state, &parent, &process_group) != 3)
      continue;
    if (process_group == group && state != 'Z' && state != 'X') {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

// One run of a child under a ChildControl (or none): its half of the control's state.
class ChildRun {
 public:
  explicit ChildRun(ChildControl* control) : control_(control) {
    if (control_ == nullptr) return;
    std::lock_guard lock(control_->mutex_);
    control_->running_ = true;
    control_->pid_ = 0;
    control_->stopping_ = false;
  }
  ~ChildRun() {
    if (control_ == nullptr) return;
    {
      std::lock_guard lock(control_->mutex_);
      control_->running_ = false;
      control_->pid_ = 0;
      control_->stopping_ = false;
      char byte[64];
      while (::read(control_->wake_read_, byte, sizeof byte) > 0) {
      }
    }
    control_->finished_.notify_all();
  }
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;

  // The child has started; a stop asked for while it was starting takes effect now.
  void started(pid_t pid) {
    if (control_ == nullptr) return;
    std::lock_guard lock(control_->mutex_);
    control_->pid_ = pid;
    if (control_->stopping_) ::kill(-pid, SIGTERM);
  }

  int wake_fd() const { return control_ == nullptr ? -1 : control_->wake_read_; }

  // The time the group is due for SIGKILL, if a stop is under way and it has not been sent.
  std::optional<std::chrono::steady_clock::time_point> kill_due() {
    if (control_ == nullptr) return std::nullopt;
    std::lock_guard lock(control_->mutex_);
    if (!control_->stopping_ || killed_) return std::nullopt;
    return control_->kill_at_;
  }

  // Sends SIGKILL to the group once its time has come; true when it was sent.
  bool kill_if_due(pid_t pid) {
    auto due = kill_due();
    if (!due || std::chrono::steady_clock::now() < *due) return false;
    ::kill(-pid, SIGKILL);
    killed_ = true;
    killed_at_ = std::chrono::steady_clock::now();
    return true;
  }

  bool stopped() {
    if (control_ == nullptr) return false;
    std::lock_guard lock(control_->mutex_);
    return control_->stopping_;
  }

  // After the leader has been reaped: a stopped group gets until its deadline to end, then SIGKILL.
  // The reply waits until the group is gone (or a second after SIGKILL, which cannot be refused
  // but takes effect asynchronously), so that a stopped command has ended when it is answered.
  void finish_stop(pid_t pid) {
    while (group_has_live_member(pid)) {
      if (!killed_) {
        kill_if_due(pid);
      } else if (std::chrono::steady_clock::now() > killed_at_ + std::chrono::seconds(1)) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  ChildControl* control_;
  bool killed_ = false;
  std::chrono::steady_clock::time_point killed_at_;
};

namespace {

int poll_timeout(ChildRun& run, bool watch_by_polling) {
  int timeout = watch_by_polling ? 50 : -1;
  if (auto due = run.kill_due()) {
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now());
    int ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
    timeout = timeout < 0 ? ms : std::min(timeout, ms);
  }
  return timeout;
}

void drain(pid_t pid, int out_fd, int err_fd, const ChildSpec& spec, ChildRun& run,
           ChildOutput& output) {
  std::array<std::string*, 2> sinks{&output.stdout_bytes, &output.stderr_bytes};
  std::array<std::size_t, 2> limits{spec.stdout_limit, spec.stderr_limit};
  Fd exit_watch(spec.stop_reading_at_exit ? open_exit_watch(pid) : -1);
  const bool watch_by_polling = spec.stop_reading_at_exit && exit_watch.get() < 0;
  // Output streams first, then the stop signal and the exit watch.
  std::array<pollfd, 4> fds{pollfd{out_fd, POLLIN, 0}, pollfd{err_fd, POLLIN, 0},
                            pollfd{run.wake_fd(), POLLIN, 0}, pollfd{exit_watch.get(), POLLIN, 0}};
  set_nonblocking(out_fd);
  set_nonblocking(err_fd);
  char buffer[65536];
  int open_count = 2;

  // Reads what one stream holds now, up to `budget` bytes; false once it has ended.
  auto read_stream = [&](std::size_t k, std::size_t budget) {
    for (std::size_t taken = 0; taken < budget;) {
      ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (n <= 0) return false;
      taken += static_cast<std::size_t>(n);
      if (k == 1 && spec.on_stderr) spec.on_stderr(std::string_view(buffer, n));
      if (k == 0 && spec.on_stdout) spec.on_stdout(std::string_view(buffer, n));
      std::string& sink = *sinks[k];
      if (sink.size() < limits[k]) {
        std::size_t room = limits[k] - sink.size();
        sink.append(buffer, std::min(room, static_cast<std::size_t>(n)));
      }
      if (static_cast<std::size_t>(n) < sizeof buffer) return true;
    }
    return true;
  };

  while (open_count > 0) {
    int ready = ::poll(fds.data(), fds.size(), poll_timeout(run, watch_by_polling));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (std::size_t k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      if (!read_stream(k, sizeof buffer)) {
        fds[k].fd = -1;
        --open_count;
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      char byte[64];
      while (::read(fds[2].fd, byte, sizeof byte) > 0) {
      }
    }
    run.kill_if_due(pid);
    bool exited = (fds[3].fd >= 0 && fds[3].revents != 0) ||
                  (watch_by_polling && open_count > 0 && child_has_ended(pid));
    if (exited) {
      // What the program and its finished children wrote is in the pipes by now; anything a
      // background child writes later is not waited for.
      for (std::size_t k = 0; k < 2; ++k) {
        // A pipe holds 64 KiB unless enlarged; the budget stops a child that writes on and on.
        if (fds[k].fd >= 0) read_stream(k, 4 * sizeof buffer);
      }
      return;
    }
  }
}

}  // namespace

ChildControl::ChildControl(std::chrono::milliseconds grace) : grace_(grace) {
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_read_ = wake[0];
    wake_write_ = wake[1];
  }
}

ChildControl::~ChildControl() {
  if (wake_read_ >= 0) ::close(wake_read_);
  if (wake_write_ >= 0) ::close(wake_write_);
}

bool ChildControl::stop() {
  std::lock_guard lock(mutex_);
  if (!running_) return false;
  if (stopping_) return true;
  stopping_ = true;
  kill_at_ = std::chrono::steady_clock::now() + grace_;
  if (pid_ > 0) ::kill(-pid_, SIGTERM);
  if (wake_write_ >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_write_, &byte, 1);
  }
  return true;
}

void ChildControl::end_now(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  if (!running_) return;
  if (pid_ > 0) ::kill(-pid_, SIGTERM);
  if (finished_.wait_for(lock, wait, [this] { return !running_; })) return;
  if (pid_ > 0) ::kill(-pid_, SIGKILL);
}

Result<ChildOutput> run_child(const ChildSpec& spec) {
  ChildRun run(spec.own_process_group ? spec.control : nullptr);
  auto program = find_program(spec);
  if (!program) return std::move(program).take_error();

  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return fail(last_system_error_text());
  Fd out_read(out_pipe[0]);
  Fd out_write(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return fail(last_system_error_text());
  Fd err_read(err_pipe[0]);
  Fd err_write(err_pipe[1]);

  std::vector<std::string> argv_store;
  argv_store.push_back(spec.program);
  argv_store.insert(argv_store.end(), spec.arguments.begin(), spec.arguments.end());
  std::vector<char*> argv;
  for (auto& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_store = build_environment(spec);
  std::vector<char*> envp;
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);

  ChildLaunch launch;
  launch.input_path = spec.input_file.empty() ? "/dev/null" : spec.input_file.c_str();
  launch.output_fd = out_write.get();
  launch.error_fd = err_write.get();
  launch.folder = spec.working_folder.c_str();
  launch.own_process_group = spec.own_process_group;
  auto started = launch_child(program->c_str(), argv.data(), envp.data(), launch);
  if (!started) return std::move(started).take_error();
  const pid_t pid = *started;
  run.started(pid);

  out_write.reset();
  err_write.reset();
  ChildOutput output;
  drain(pid, out_read.get(), err_read.get(), spec, run, output);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(last_system_error_text());
  }
  if (WIFEXITED(status)) {
    output.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    output.term_signal = WTERMSIG(status);
  }
  if (run.stopped()) {
    output.stopped = true;
    run.finish_stop(pid);
  }
  return output;
}

Result<std::string> resolve_program(const ChildSpec& spec) {
  auto found = find_program(spec);
  if (!found || is_executable_file(*found)) return found;
  return fail(system_error_text(::access(found->c_str(), F_OK) == 0 ? EACCES : ENOENT));
}

ChildSpec shell_command_spec(std::string_view command_line) {
  ChildSpec spec;
  spec.program = "/bin/sh";
  spec.arguments = {"-c", std::string(command_line)};
  return spec;
}

bool child_has_ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

void wait_child_ended(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
}

int reap_child(pid_t pid) {
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  if (done < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int wait_and_reap_once(pid_t pid, std::mutex& mutex, bool& reaped, int& exit_code) {
  {
    std::lock_guard lock(mutex);
    if (reaped) return exit_code;
  }
  wait_child_ended(pid);
  std::lock_guard lock(mutex);
  if (reaped) return exit_code;
  exit_code = reap_child(pid);
  reaped = true;
  return exit_code;
}

}  // namespace veltrane
