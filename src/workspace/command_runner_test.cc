/*
 * Runs real commands through the command runner and compares the replies, errors and processes
 * left behind. Replies are mostly compared as JSON text, so output, error output and exit code are
 * checked together. The stop tests run the command on a second thread, poll /proc until its
 * processes are really there, call stop from the test's thread and read the reply only after
 * joining. Tests that change the environment or the current folder, or that let the program exit,
 * do so in a child process, because that state belongs to the whole process.
 */
#include "workspace/command_runner.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/canonical_path.h"
#include "base/test_folder.h"
#include "workspace/workspace_test_support.h"

namespace veltrane {
namespace {

using testing::repeat;
using testing::TestFolder;

#ifdef _WIN32
// The command prompt runs the command in the project folder; a stopped tree and quoting are
// covered with the child processes (ChildProcessWindows).
TEST(RunProjectCommand, RunsThroughTheCommandPromptInTheProjectFolder) {
  TestFolder dir;
  // "cd" without an argument prints the full path of the current folder, so the expected text
  // needs the canonical form.
  const std::string root = *canonical_path(dir.str());
  // The command prompt's echo prints spaces before a redirection or at the end of the line.
  // "oops>&2" is therefore written without a space, and "hi" comes back bare only because the
  // command is trimmed first.
  const std::tuple<std::string, std::string, std::string, int> cases[] = {
      {"  echo hi  ", "hi\r\n", "", 0},
      {"exit /b 3", "", "", 3},
      {"echo oops>&2& exit /b 1", "", "oops\r\n", 1},
      {"cd", root + "\r\n", "", 0},
  };
  for (const auto& [command, out, err, code] : cases) {
    auto output = run_project_command(dir.str(), command);
    ASSERT_TRUE(output.ok()) << command << ": " << output.error();
    EXPECT_EQ(output->stdout_text, out) << command;
    EXPECT_EQ(output->stderr_text, err) << command;
    EXPECT_EQ(output->code, code) << command;
  }
  auto refused = run_project_command(dir.str(), "   ");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Enter a command");
}
#else
// The rest runs /bin/sh: POSIX only.

std::string reply_text(const Result<CommandOutput>& output) {
  // Gives one string for success and failure alike, so a single comparison covers both.
  return output.ok() ? to_json(*output).dump() : output.error();
}

TEST(RunProjectCommand, RepliesWithOutputAndExitCode) {
  TestFolder dir;
  // "pwd -P" prints the path with symbolic links resolved, so the temporary folder must be
  // resolved in the same way.
  const std::string root = std::filesystem::canonical(dir.path()).string();
  struct Case {
    std::string command;
    std::string reply;
  };
  // In the printf case FF is never valid in UTF-8 and C3 starts a character that does not follow,
  // so each becomes U+FFFD. "$$" is the shell's own process id: the shell kills itself, and
  // without an exit code the reply holds null. An empty reply marks the case that is checked in
  // parts below.
  const Case cases[] = {
      {"  echo hi  ", R"({"stdout":"hi\n","stderr":"","code":0})"},
      {"exit 3", R"({"stdout":"","stderr":"","code":3})"},
      {"echo oops >&2; exit 1", R"({"stdout":"","stderr":"oops\n","code":1})"},
      {"pwd -P", R"({"stdout":")" + root + R"(\n","stderr":"","code":0})"},
      // Standard input is empty: a read sees its end at once.
      {"read x; echo read=$?", R"({"stdout":"read=1\n","stderr":"","code":0})"},
      {"printf 'a\\377b\\303'",
       "{\"stdout\":\"a\xef\xbf\xbd"
       "b\xef\xbf\xbd\",\"stderr\":\"\",\"code\":0}"},
      {"echo \"two  spaces\" 'and \"quotes\"'",
       R"({"stdout":"two  spaces and \"quotes\"\n","stderr":"","code":0})"},
      {"kill -9 $$", R"({"stdout":"","stderr":"","code":null})"},
      {"no-such-program-here", ""},
  };
  for (const auto& c : cases) {
    auto output = run_project_command(dir.str(), c.command);
    ASSERT_TRUE(output.ok()) << c.command << ": " << output.error();
    if (c.reply.empty()) {
      // 127 is the shell's code for a command it cannot find. The rest of the message differs
      // between shells, so only "not found" is looked for.
      EXPECT_EQ(output->code, 127);
      EXPECT_NE(output->stderr_text.find("not found"), std::string::npos);
    } else {
      EXPECT_EQ(to_json(*output).dump(), c.reply) << c.command;
    }
  }
}

TEST(RunProjectCommand, KeepsTheFirst65536BytesOfEachStreamWithoutBlocking) {
  TestFolder dir;
  // Both pipes are filled far past their buffers: reading one only would never end.
  auto both = run_project_command(
      dir.str(),
      "head -c 300000 /dev/zero | tr '\\0' e >&2; head -c 100000 /dev/zero | tr '\\0' o");
  ASSERT_TRUE(both.ok()) << both.error();
  EXPECT_EQ(both->stdout_text, repeat("o", 65536));
  EXPECT_EQ(both->stderr_text, repeat("e", 65536));
  // Output past the limit is still read and dropped. If the pipe were closed at 65536 bytes, tr
  // would fail on its next write and the code would not be 0.
  EXPECT_EQ(both->code, 0);

  // A two-byte character cut by the limit becomes U+FFFD.
  auto cut = run_project_command(dir.str(), "head -c 65535 /dev/zero | tr '\\0' a; printf 'é'");
  ASSERT_TRUE(cut.ok());
  EXPECT_EQ(cut->stdout_text, repeat("a", 65535) + "\xef\xbf\xbd");
}

TEST(RunProjectCommand, RunsInAProcessGroupOfItsOwn) {
  TestFolder dir;
  // Field 5 of /proc/<pid>/stat is the process group. Printing the shell's id twice means that the
  // shell leads its own group, which is what lets a stop reach its children without touching this
  // program.
  auto output = run_project_command(dir.str(), "echo $$; cut -d' ' -f5 /proc/$$/stat");
  ASSERT_TRUE(output.ok());
  std::string pid = output->stdout_text.substr(0, output->stdout_text.find('\n'));
  EXPECT_EQ(output->stdout_text, pid + "\n" + pid + "\n");
  EXPECT_NE(pid, std::to_string(::getpgrp()));
}

TEST(RunProjectCommand, RefusesBadCommands) {
  TestFolder dir;
  struct Case {
    std::string command;
    std::string reply;  // the error text, or "ran"
  };
  // The limit is 2000 bytes after trimming: ": " and 1998 letters fit exactly, also with spaces
  // around them, and 1999 letters make 2001. The 1001 letters "я" are 2002 bytes. ":" is a shell
  // command that does nothing, so the long lines can run. The explicit length 8 keeps the NUL byte
  // and the "b" after it in the string.
  const Case cases[] = {
      {"", "Enter a command"},
      {" \t\n ", "Enter a command"},
      {": " + repeat("a", 1998), "ran"},
      {"  : " + repeat("a", 1998) + "  ", "ran"},
      {": " + repeat("a", 1999), "Command too long"},
      {repeat("я", 1001), "Command too long"},
      {std::string("echo a\0b", 8), "Cannot start command: Invalid argument (os error 22)"},
  };
  for (const auto& c : cases) {
    auto output = run_project_command(dir.str(), c.command);
    // On failure the size is printed instead of the command, which may be 2000 bytes long.
    EXPECT_EQ(output.ok() ? std::string("ran") : output.error(), c.reply) << c.command.size();
  }
}

TEST(RunProjectCommand, ChoosesTheWorkingFolder) {
  TestFolder dir;
  const std::string project = dir.make_folder("project");
  const std::string home = dir.make_folder("home");
  const std::string profile = dir.make_folder("profile");
  const std::string current = dir.make_folder("current");
  const std::string file = dir.write("file.txt", "");
  auto canonical = [](const std::string& p) { return std::filesystem::canonical(p).string(); };
  struct Case {
    std::optional<std::string> root;
    const char* userprofile;  // nullptr: unset
    const char* home;
    std::string reply;  // the folder the command ran in, or the error text
  };
  // A blank root counts as no root. A root that is given but missing, or is a file, is an error
  // and does not fall back to the home folder. Project, home, profile and current are four
  // different folders, so the reply tells which rule chose.
  const Case cases[] = {
      {project, nullptr, home.c_str(), canonical(project)},
      {std::nullopt, nullptr, home.c_str(), canonical(home)},
      {std::string("   "), nullptr, home.c_str(), canonical(home)},
      {std::string(""), nullptr, home.c_str(), canonical(home)},
      {std::nullopt, profile.c_str(), home.c_str(), canonical(profile)},
      // USERPROFILE is set but names nothing: the current folder, not HOME.
      {std::nullopt, "/no/such/folder", home.c_str(), canonical(current)},
      {std::nullopt, nullptr, nullptr, canonical(current)},
      {std::nullopt, nullptr, file.c_str(), canonical(current)},
      {dir.str("missing"), nullptr, home.c_str(),
       "Cannot open folder: No such file or directory (os error 2)"},
      {file, nullptr, home.c_str(), "Not a directory"},
  };
  for (const auto& c : cases) {
    // The environment and the current folder are changed in a child process only.
    std::string reply = testing::in_child([&] {
      if (c.userprofile)
        ::setenv("USERPROFILE", c.userprofile, 1);
      else
        ::unsetenv("USERPROFILE");
      // A variable the case leaves out must be removed, since the child starts with a copy of this
      // process's environment.
      if (c.home)
        ::setenv("HOME", c.home, 1);
      else
        ::unsetenv("HOME");
      if (::chdir(current.c_str()) != 0) return std::string("chdir");
      auto output = run_project_command(c.root, "pwd -P");
      if (!output.ok()) return output.error();
      std::string text = output->stdout_text;
      if (!text.empty() && text.back() == '\n') text.pop_back();
      return text;
    });
    EXPECT_EQ(reply, c.reply) << (c.root ? *c.root : "(none)");
  }
}

TEST(RunProjectCommand, CurrentFolderThatVanishedGivesTheSystemText) {
  TestFolder dir;
  std::string gone = dir.make_folder("gone");
  std::string reply = testing::in_child([&] {
    ::unsetenv("USERPROFILE");
    ::unsetenv("HOME");
    // The folder is entered first and then removed, which leaves the child with a current folder
    // that has no path any more. With both variables unset, nothing else is left to fall back to.
    if (::chdir(gone.c_str()) != 0 || ::rmdir(gone.c_str()) != 0) return std::string("setup");
    auto output = run_project_command(std::nullopt, "pwd");
    return reply_text(output);
  });
  // The text has no "Cannot start command" in front, because choosing the folder fails before a
  // command is started.
  EXPECT_EQ(reply, "No such file or directory (os error 2)");
}

// One process as /proc/<pid>/stat shows it at one moment; it may have changed or ended by the time
// it is used.
struct ProcessInfo {
  pid_t pid;
  std::string name;
  // The state letter of /proc: 'Z' is a process that has ended but is not reaped yet, 'X' a dead
  // one.
  char state;
  pid_t parent;
  // Equals `pid` for the leader of a process group.
  pid_t group;
};

std::optional<ProcessInfo> process_info(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The name stands in parentheses and may itself hold spaces or parentheses, so it runs from the
  // first '(' to the last ')'. From "42 (a) b) S 7 42" come the name "a) b", state S, parent 7 and
  // group 42. For a process that is gone the file does not open, the text is empty and nothing is
  // returned.
  std::size_t open = text.find('(');
  std::size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return std::nullopt;
  ProcessInfo info{pid, text.substr(open + 1, close - open - 1), 0, 0, 0};
  long parent = 0;
  long group = 0;
  if (std::sscanf(text.c_str() + close + 1, " %c %ld %ld", &info.state, &parent, &group) != 3) {
    return std::nullopt;
  }
  info.parent = static_cast<pid_t>(parent);
  info.group = static_cast<pid_t>(group);
  return info;
}

std::vector<ProcessInfo> all_processes() {
  std::vector<ProcessInfo> found;
  DIR* proc = ::opendir("/proc");
  while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    // A process may end between the listing and the reading of its file; it is then left out.
    if (auto info = process_info(std::atoi(entry->d_name))) found.push_back(*info);
  }
  if (proc) ::closedir(proc);
  return found;
}

// A process that has ended, whether or not its parent has reaped it yet.
bool has_ended(pid_t pid) {
  auto info = process_info(pid);
  return !info || info->state == 'Z' || info->state == 'X';
}

// Waits (up to a bound far above any normal delay) until `ready` holds.
template <class Ready>
bool eventually(Ready ready) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The condition is tested before the clock, so one that already holds returns at once. What the
  // last call of `ready` stored stays with the caller, and the stop tests use that to keep the
  // group they found.
  while (!ready()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The shell this process started, and the live processes named `name` in its group.
std::pair<pid_t, std::vector<pid_t> > started_group(const std::string& name) {
  pid_t shell = 0;
  for (const auto& p : all_processes()) {
    // The command's shell is a child of this process that leads a group of its own. With several
    // such children the last one listed would win, so only one command may run at a time.
    if (p.parent == ::getpid() && p.group == p.pid && p.state != 'Z') shell = p.pid;
  }
  std::vector<pid_t> members;
  for (const auto& p : all_processes()) {
    // A forked child keeps the shell's name until it starts the new program, so matching by name
    // counts only sleepers that really run. While no shell is found the list stays empty.
    if (shell != 0 && p.group == shell && p.name == name && p.state != 'Z')
      members.push_back(p.pid);
  }
  return {shell, members};
}

TEST(StopProjectCommand, EndsTheWholeGroupAndRepliesWithTheOutputSoFar) {
  TestFolder dir;
  EXPECT_FALSE(stop_project_command());  // nothing runs

  // A placeholder the runner thread overwrites. It may be read only after join(), since nothing
  // else orders the two threads.
  Result<CommandOutput> reply = fail("not run");
  std::thread runner(
      [&] { reply = run_project_command(dir.str(), "echo $$; sleep 100 & sleep 100; wait"); });
  std::pair<pid_t, std::vector<pid_t> > group;
  // The script prints its id before it starts the sleepers, so once both are seen that line has
  // been written and must be in the reply.
  ASSERT_TRUE(eventually([&] {
    group = started_group("sleep");
    return group.second.size() == 2;
  }));
  EXPECT_TRUE(stop_project_command());
  // A second stop at once: the group may still be ending or already gone (the sleepers die on the
  // first signal), so either answer is right; it must neither fail nor disturb the reply.
  (void)stop_project_command();
  runner.join();

  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(to_json(*reply).dump(),
            R"({"stdout":")" + std::to_string(group.first) + R"(\n","stderr":"","code":null})");
  for (pid_t sleeper : group.second) EXPECT_TRUE(has_ended(sleeper)) << sleeper;
  EXPECT_FALSE(stop_project_command());  // it has ended
}

TEST(StopProjectCommand, KillsACommandThatIgnoresTheRequestAfterTheGracePeriod) {
  TestFolder dir;
  Result<CommandOutput> reply = fail("not run");
  std::thread runner([&] {
    // An ignored signal stays ignored in programs the shell starts, so SIGTERM ends neither the
    // shell nor the sleep. "after" must not appear, as SIGKILL reaches the shell together with the
    // sleep.
    reply = run_project_command(dir.str(), "trap '' TERM; echo waiting; sleep 100; echo after");
  });
  std::pair<pid_t, std::vector<pid_t> > group;
  ASSERT_TRUE(eventually([&] {
    group = started_group("sleep");
    return group.second.size() == 1;
  }));
  // Taken before the stop is asked for, so the measured time cannot come out shorter than the
  // grace period.
  auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(stop_project_command());
  runner.join();
  auto waited = std::chrono::steady_clock::now() - asked;

  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(to_json(*reply).dump(), R"({"stdout":"waiting\n","stderr":"","code":null})");
  // SIGTERM changed nothing, so only SIGKILL at the end of the grace period ended it.
  EXPECT_GE(waited, std::chrono::milliseconds(kStopGraceMilliseconds));
  EXPECT_TRUE(has_ended(group.first));
  EXPECT_TRUE(has_ended(group.second.front()));
}

TEST(RunProjectCommand, DoesNotWaitForBackgroundChildrenThatHoldTheOutput) {
  TestFolder dir;
  // The background sleep keeps both pipes open; the reply comes when the shell ends.
  auto output = run_project_command(dir.str(), "sleep 60 & echo $!; echo done >&2");
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(output->stderr_text, "done\n");
  EXPECT_EQ(output->code, 0);
  pid_t sleeper = std::atoi(output->stdout_text.c_str());
  // Must hold before the id is used: kill with 0 would signal the test's own process group.
  ASSERT_GT(sleeper, 0);
  EXPECT_FALSE(has_ended(sleeper));  // still running: it was not waited for
  ::kill(sleeper, SIGKILL);
}

TEST(RunProjectCommand, TheProgramsExitEndsTheRunningCommand) {
  TestFolder dir;
  const std::string pid_file = dir.str("sleeper");
  pid_t program = ::fork();
  if (program == 0) {
    // The detached thread is still waiting for its command when the child exits, which is the
    // situation under test.
    std::thread([&] {
      (void)run_project_command(dir.str(),
                                "sleep 60 & echo $! > sleeper.tmp; mv sleeper.tmp sleeper; wait");
    }).detach();
    // The command writes the id to another name and then renames the file, so once "sleeper"
    // exists its content is complete.
    eventually([&] { return std::filesystem::exists(pid_file); });
    std::exit(0);  // as the program does when its window closes
  }
  ASSERT_GT(program, 0);
  int status = 0;
  ::waitpid(program, &status, 0);
  std::ifstream file(pid_file);
  pid_t sleeper = 0;
  file >> sleeper;
  ASSERT_GT(sleeper, 0);
  // The sleeper is no child of this process and cannot be waited for with waitpid, so its end is
  // polled.
  EXPECT_TRUE(eventually([&] { return has_ended(sleeper); }));
  // Runs only after a failed check, so that the sleeper does not stay behind for the rest of its
  // 60 seconds.
  if (!has_ended(sleeper)) ::kill(sleeper, SIGKILL);
}

#endif

}  // namespace
}  // namespace veltrane
