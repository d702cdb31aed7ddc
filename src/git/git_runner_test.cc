/*
 * Checks the command line that run_git builds and how it turns exit codes and raw bytes into text.
 * Most cases place a script or an empty folder on the search path, which fixes the output, the
 * exit or the absence of Git; the last test confirms the call with the real one.
 */
#include "git/git_runner.h"

#include <gtest/gtest.h>

#include "git/git_test_support.h"

namespace veltrane {
namespace {

#ifndef _WIN32

using testing::FakeGit;
using testing::TestFolder;

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(RunGit, PassesRootArgumentsAndAQuietEnvironment) {
  // `read` succeeds only if input is waiting, so "input seen" would show up in the output if the
  // child did not get end of input. The bar after each argument shows that "-x file" arrives as
  // one argument despite its blank.
  FakeGit fake(
      "if read -r line; then echo 'input seen'; fi\n"
      "printf '%s|' \"$@\"\n"
      "printf 'prompt=%s' \"$GIT_TERMINAL_PROMPT\"");
  auto out = run_git("/some root", {"diff", "--", "-x file"}, {fake.search_path()});
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(*out, "-C|/some root|diff|--|-x file|prompt=0");
}

TEST(RunGit, TurnsTheExitIntoOutputOrErrorText) {
  struct Case {
    const char* name;
    std::string out;
    std::string err;
    std::string exit;  // the script's last command
    bool ok;
    std::string text;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  // "я" takes two bytes, so 120,001 of them are 240,002 bytes and the cut must leave 240,000. The
  // 600,000 bad bytes exceed the 480,004 that run_git keeps (4 * 120,000 + 4), yet each becomes
  // one U+FFFD and the text still fills the limit. The unfinished "\xE2\x82" gives a single
  // U+FFFD. Death by a signal counts as a failure and keeps the error text.
  const Case cases[] = {
      {"success keeps stdout, drops stderr", "on stdout\n", "warning\n", "exit 0", true,
       "on stdout\n"},
      {"output cut by characters, not bytes", repeat("я", 120001), "", "exit 0", true,
       repeat("я", 120000)},
      {"output at the limit stays whole", repeat("a", 119999) + "я", "", "exit 0", true,
       repeat("a", 119999) + "я"},
      {"huge output of bad bytes", repeat("\x80", 600000), "", "exit 0", true,
       repeat(fffd, 120000)},
      {"invalid UTF-8 replaced",
       "a\xFF"
       "b\xE2\x82",
       "", "exit 0", true, "a" + fffd + "b" + fffd},
      {"empty output is a success", "", "", "exit 0", true, ""},
      {"failure keeps stderr, untrimmed", "ignored", "fatal: broken\n", "exit 128", false,
       "fatal: broken\n"},
      {"error text cut to 1,800", "", repeat("ж", 1801), "exit 1", false, repeat("ж", 1800)},
      {"silent failure gives empty text", "something", "", "exit 1", false, ""},
      {"invalid UTF-8 in the error", "", "bad \xC3", "exit 2", false, "bad " + fffd},
      {"killed by a signal", "", "dying\n", "kill -9 $$", false, "dying\n"},
  };
  for (const auto& c : cases) {
    // The script prints files from its own folder, which spares quoting arbitrary bytes in shell.
    // `cat` needs its full path because the child's PATH is the search path given here.
    FakeGit fake("/bin/cat \"${0%/*}/out\"\n/bin/cat \"${0%/*}/err\" >&2\n" + c.exit);
    fake.folder().write("out", c.out);
    fake.folder().write("err", c.err);
    auto result = run_git("/tmp", {"status"}, {fake.search_path()});
    ASSERT_EQ(result.ok(), c.ok) << c.name;
    EXPECT_EQ(c.ok ? *result : result.error(), c.text) << c.name;
  }
}

TEST(RunGit, ReportsAMissingGit) {
  TestFolder empty;
  auto result = run_git("/tmp", {"status"}, {empty.str()});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Git не найден: No such file or directory (os error 2)");
}

TEST(RunGit, RunsTheRealGit) {
  testing::TestRepository repo;
  auto inside = run_git(repo.str(), {"rev-parse", "--is-inside-work-tree"});
  ASSERT_TRUE(inside.ok()) << inside.error();
  EXPECT_EQ(*inside, "true\n");
}

#else
TEST(RunGit, NeedsGitForWindows) {
  GTEST_SKIP() << "runs the real git and POSIX shell stand-ins for it: needs git for Windows, "
                  "which Wine does not have";
}
#endif

}  // namespace
}  // namespace veltrane
