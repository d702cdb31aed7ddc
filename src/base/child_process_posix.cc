#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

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

void drain(int out_fd, int err_fd, const ChildSpec& spec, ChildOutput& output) {
  std::array<pollfd, 2> fds{pollfd{out_fd, POLLIN, 0}, pollfd{err_fd, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&output.stdout_bytes, &output.stderr_bytes};
  std::array<std::size_t, 2> limits{spec.stdout_limit, spec.stderr_limit};
  char buffer[65536];
  int open_count = 2;
  while (open_count > 0) {
    int ready = ::poll(fds.data(), fds.size(), -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (std::size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[k].fd = -1;
        --open_count;
        continue;
      }
      std::string& sink = *sinks[k];
      if (sink.size() < limits[k]) {
        std::size_t room = limits[k] - sink.size();
        sink.append(buffer, std::min(room, static_cast<std::size_t>(n)));
      }
    }
  }
}

}  // namespace

Result<ChildOutput> run_child(const ChildSpec& spec) {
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

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(
      &actions, 0, spec.input_file.empty() ? "/dev/null" : spec.input_file.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_write.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, err_write.get(), 2);
  if (!spec.working_folder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, spec.working_folder.c_str());
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  sigset_t no_signals;
  sigemptyset(&no_signals);
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (spec.own_process_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  posix_spawnattr_setflags(&attributes, flags);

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

  pid_t pid = 0;
  int spawn_error =
      ::posix_spawn(&pid, program->c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawn_error != 0) return fail(system_error_text(spawn_error));

  out_write.reset();
  err_write.reset();
  ChildOutput output;
  drain(out_read.get(), err_read.get(), spec, output);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(last_system_error_text());
  }
  if (WIFEXITED(status)) {
    output.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    output.term_signal = WTERMSIG(status);
  }
  return output;
}

}  // namespace veltrane
