#include "workspace/command_runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/test_folder.h"
#include "workspace/workspace_test_support.h"

namespace veltrane {
namespace {

using testing::repeat;
using testing::TestFolder;

std::string reply_text(const Result<CommandOutput>& output) {
  return output.ok() ? to_json(*output).dump() : output.error();
}

TEST(RunProjectCommand, RepliesWithOutputAndExitCode) {
  TestFolder dir;
  const std::string root = std::filesystem::canonical(dir.path()).string();
  struct Case {
    std::string command;
    std::string reply;
  };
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
  EXPECT_EQ(both->code, 0);

  // A two-byte character cut by the limit becomes U+FFFD.
  auto cut = run_project_command(dir.str(), "head -c 65535 /dev/zero | tr '\\0' a; printf 'é'");
  ASSERT_TRUE(cut.ok());
  EXPECT_EQ(cut->stdout_text, repeat("a", 65535) + "\xef\xbf\xbd");
}

TEST(RunProjectCommand, RunsInAProcessGroupOfItsOwn) {
  TestFolder dir;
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
    if (::chdir(gone.c_str()) != 0 || ::rmdir(gone.c_str()) != 0) return std::string("setup");
    auto output = run_project_command(std::nullopt, "pwd");
    return reply_text(output);
  });
  EXPECT_EQ(reply, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace veltrane
