/*
 * Runs real child processes to check two promises of the launch code: a child and its group end
 * when the process that started them is killed, and a start that fails comes back as an error. The
 * first test forks a middle process that calls run_child, finds the descendants through /proc,
 * kills the middle process and polls until they are gone. The second calls launch_child directly
 * with one broken input at a time.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/child_posix.h"
#include "base/child_process.h"

namespace veltrane {
namespace {

// The first child listed for the process, or 0.
pid_t first_child_of(pid_t pid) {
  // The main thread's id equals the pid, so this lists what the main thread forked. A process that
  // has gone leaves the stream unopened, the read fails and the result is 0.
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  long child = 0;
  return children >> child ? static_cast<pid_t>(child) : 0;
}

// Whether the process runs: a zombie waiting for its reaper has ended.
bool runs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The name may itself hold spaces or ")", so the state is found from the last one: in "42 (a) b)
  // S 1" it is the S two characters further on. A missing file gives empty text and counts as
  // ended.
  auto close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return false;
  char state = text[close + 2];
  return state != 'Z' && state != 'X';
}

template <typename Check>
bool within(std::chrono::milliseconds limit, Check check) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look, for a condition that came true during the final sleep.
  return check();
}

bool is_sleep_301(pid_t pid) {
  std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
  std::string text((std::istreambuf_iterator<char>(cmdline)), {});
  // The arguments in cmdline are separated by NUL, hence the explicit length: 5 + 1 + 3 = 9. The
  // literal is in two pieces because "\0301" would be read as the octal escape \030 followed by 1.
  return text.rfind(std::string("sleep\0"
                                "301",
                                9),
                    0) == 0;
}

TEST(ChildLaunch, ChildrenAndTheirGroupEndWhenTheirParentIsKilled) {
  struct Case {
    const char* name;
    bool own_group;
    std::vector<std::string> command;  // runs sleep 301 as the child or as its child
  };
  const Case cases[] = {
      {"a command in this process's group", false, {"sleep", "301"}},
      {"a command in a group of its own", true, {"sleep", "301"}},
      {"a command line's command in the shell's group",
       true,
       {"/bin/sh", "-c", "sleep 301; exit 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A stand-in for the editor: it runs a long command and is killed with SIGKILL meanwhile.
    pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
      ChildSpec spec;
      spec.program = c.command[0];
      spec.arguments.assign(c.command.begin() + 1, c.command.end());
      spec.own_process_group = c.own_group;
      (void)run_child(spec);
      ::_exit(0);
    }
    pid_t child = 0;
    pid_t sleeper = 0;
    ASSERT_TRUE(within(std::chrono::seconds(5), [&] {
      child = first_child_of(parent);
      if (child == 0) return false;
      // Run directly, sleep is the child itself and both pids are the same; under the shell it is
      // the child's child.
      sleeper = is_sleep_301(child) ? child : first_child_of(child);
      return sleeper != 0 && is_sleep_301(sleeper);
    }));
    ::kill(parent, SIGKILL);
    ASSERT_EQ(::waitpid(parent, nullptr, 0), parent);
    for (pid_t pid : {child, sleeper}) {
      EXPECT_TRUE(within(std::chrono::seconds(5), [&] { return !runs(pid); }))
          << pid << " outlived the process that started it";
      // Keeps a failed expectation from leaving a sleep behind for five minutes.
      if (runs(pid)) ::kill(pid, SIGKILL);
    }
  }
}

TEST(ChildLaunch, StartFailuresComeBackAsErrors) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  char* envp[] = {nullptr};
  struct Case {
    const char* program;
    const char* folder;
    const char* input;
    bool starts;
  };
  // Each failing row changes one thing from the row that starts: the program, the folder or the
  // input.
  const Case cases[] = {
      {"/bin/true", "/", "/dev/null", true},
      {"/no/such/program", "/", "/dev/null", false},
      {"/bin/true", "/no/such/folder", "/dev/null", false},
      {"/bin/true", "/", "/no/such/input", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " in " + c.folder + " < " + c.input);
    ChildLaunch launch;
    launch.input_path = c.input;
    launch.output_fd = pipe_ends[1];
    launch.error_fd = pipe_ends[1];
    launch.folder = c.folder;
    auto started = launch_child(c.program, argv, envp, launch);
    EXPECT_EQ(started.ok(), c.starts);
    if (started.ok()) {
      EXPECT_EQ(reap_child(*started), 0);
    }
  }
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

}  // namespace
}  // namespace veltrane
