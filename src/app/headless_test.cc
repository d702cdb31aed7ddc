/*
 * Runs the built program as a child process and compares its standard output, error text and exit
 * code with exact expected values. Each test works in its own temporary folder, so it can also
 * check what a command changed on disk and what it left alone. Paths go into the JSON arguments
 * through the two helpers, which keep them valid JSON even with backslashes or an embedded NUL.
 * The last test starts the program through a shell that sets a file-size limit, and is skipped on
 * Windows.
 */
#include <gtest/gtest.h>

#include "app/program_for_tests.h"
#include "base/json.h"
#include "base/test_folder.h"
#include "workspace/file_version.h"

namespace veltrane {
namespace {

using testing::Invocation;
using testing::run_program;

Invocation invoke(std::vector<std::string> args) { return run_program(std::move(args)); }

// A path as a JSON string (Windows paths hold backslashes, which JSON escapes).
std::string json_path(const std::string& path) { return Json(path).dump(); }

// A path as a JSON string with an escaped NUL and `rest` after it.
std::string json_path_with_nul(const std::string& path, const std::string& rest) {
  std::string text = json_path(path);
  text.pop_back();
  return text + "\\u0000" + rest + "\"";
}

TEST(Headless, InvokesCommandsAndReportsErrors) {
  testing::TestFolder dir;
  std::string file = dir.write("note.txt", "hello\n");
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int code;
  };
  // Results go to standard output with code 0, and command failures to the error stream with code
  // 1. Leaving out the arguments is no usage error: app_version succeeds, while read_text_file
  // gets as far as naming its missing key. The capital R shows that command names are matched by
  // case.
  const Case cases[] = {
      {{"--invoke", "read_text_file", R"({"path":)" + json_path(file) + "}"},
       R"({"path":)" + json_path(file) + R"(,"content":"hello\n","version":")" +
           content_version("hello\n") + "\"}\n",
       "",
       0},
      {{"--invoke", "app_version"}, "\"1.0.0\"\n", "", 0},
      {{"--invoke", "read_text_file"}, "", "command read_text_file missing required key path\n", 1},
      {{"--invoke", "Read_text_file", "{}"}, "", "Command Read_text_file not found\n", 1},
      {{"--invoke", "write_text_file", R"({"path":"x.txt","content":"y"})"},
       "",
       "Destination directory does not exist\n",
       1},
      {{"--version"}, "Veltrane Studio 1.0.0\n", "", 0},
  };
  for (const auto& c : cases) {
    Invocation run = invoke(c.args);
    EXPECT_EQ(run.out, c.out) << c.args[0];
    EXPECT_EQ(run.err, c.err) << c.args[0];
    EXPECT_EQ(run.code, c.code) << c.args[0];
  }
  // Valid JSON that is not an object is refused with the same code 2 as text that does not parse,
  // even for a command that takes no arguments.
  for (const char* bad : {"[1]", "not json", "\"text\""}) {
    Invocation run = invoke({"--invoke", "app_version", bad});
    EXPECT_EQ(run.code, 2) << bad;
    EXPECT_FALSE(run.err.empty());
  }
  // As deep as one command-line argument can carry.
  const std::string deep = std::string(65000, '[') + std::string(65000, ']');
  // The 130000 brackets and the short object around them stay just under the 131072 bytes Linux
  // allows for one argument. The parser must stop at its depth limit with an ordinary usage error;
  // unbounded recursion could exhaust the stack, and the run would then end by a signal, seen here
  // as code -1.
  Invocation nested = invoke({"--invoke", "app_version", R"({"a":)" + deep + R"(,"b":1})"});
  EXPECT_EQ(nested.code, 2);
  EXPECT_EQ(nested.err, "The arguments are not valid JSON: JSON nested deeper than 256 levels\n");
  Invocation write = invoke({"--invoke", "write_text_file",
                             R"({"path":)" + json_path(dir.str("new.txt")) + R"(,"content":"ü"})"});
  // A command with nothing to return still prints a reply, the JSON null. Reading the bytes back
  // shows that the non-ASCII letter passed through the command line and the JSON unchanged.
  EXPECT_EQ(write.out, "null\n");
  EXPECT_EQ(testing::read_bytes(dir.path() / "new.txt"), "ü");
}

TEST(Headless, RefusesPathsHoldingNulAndTouchesNothing) {
  testing::TestFolder dir;
  std::string file = dir.write("hello.txt", "hello\n");
  // Up to the NUL this is the path of an existing file, so code that handed it to the system as a
  // C string would act on hello.txt itself. The folder path below is built the same way.
  const std::string nul_path = json_path_with_nul(file, ".bak");
  const std::string nul_root = json_path_with_nul(dir.str(), "/other");
  struct Case {
    std::string command;
    std::string args;
    std::string err;
  };
  const Case cases[] = {
      {"write_text_file", R"({"path":)" + nul_path + R"(,"content":"gone"})",
       "Cannot save file: file name contained an unexpected NUL byte\n"},
      {"read_text_file", R"({"path":)" + nul_path + "}",
       "Cannot open file: file name contained an unexpected NUL byte\n"},
      {"list_project", R"({"root":)" + nul_root + "}",
       "Cannot open folder: file name contained an unexpected NUL byte\n"},
  };
  for (const auto& c : cases) {
    Invocation run = invoke({"--invoke", c.command, c.args});
    EXPECT_EQ(run.code, 1) << c.command;
    EXPECT_EQ(run.err, c.err) << c.command;
    EXPECT_EQ(run.out, "") << c.command;
  }
  // The write case asked for the content "gone"; the old text proves that the path was refused
  // before the file was opened for writing.
  EXPECT_EQ(testing::read_bytes(file), "hello\n");
}

TEST(Headless, AFileSizeLimitFailsTheSaveInsteadOfEndingTheProgram) {
#ifdef _WIN32
  GTEST_SKIP() << "a file-size limit (ulimit -f) and SIGXFSZ are POSIX";
#else
  testing::TestFolder dir;
  std::string file = dir.write("keep.txt", "old text\n");
  std::string args_file =
      dir.write("args/args.json", R"({"path":)" + json_path(file) + R"(,"content":")" +
                                      std::string(64 * 1024, 'x') + R"("})");
  // `ulimit -f 16` allows 16 blocks of 512 bytes: the save stops at 8 KiB.
  ChildSpec spec;
  spec.program = "/bin/sh";
  // With sh -c, the first argument after the script becomes $0, so the executable's path needs no
  // quoting inside the script. The limit survives exec, and exec puts the program in the shell's
  // place, so the exit code or signal seen below is the program's own. The final "-" makes it read
  // its arguments from standard input.
  spec.arguments = {"-c", "ulimit -f 16 && exec \"$0\" --invoke write_text_file -",
                    VELTRANE_EXECUTABLE};
  spec.input_file = args_file;
  auto output = run_child(spec);
  ASSERT_TRUE(output.ok()) << output.error();
  // By default SIGXFSZ ends a process that writes past the limit. No signal here means the program
  // ignored it and got the failed write back as an error.
  EXPECT_FALSE(output->term_signal.has_value()) << "signal " << output->term_signal.value_or(0);
  EXPECT_EQ(output->exit_code, 1);
  EXPECT_EQ(output->stderr_bytes, "Cannot save file: File too large (os error 27)\n");
  EXPECT_EQ(testing::read_bytes(file), "old text\n");
  // The count covers direct entries only, so args/ is one whatever it holds. A partly written
  // temporary file left beside keep.txt would make it three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
      << "only keep.txt and args/ remain";
#endif
}

}  // namespace
}  // namespace veltrane
