#include <gtest/gtest.h>

#include "app/program_for_tests.h"
#include "base/test_folder.h"

namespace veltrane {
namespace {

using testing::Invocation;
using testing::run_program;

Invocation invoke(std::vector<std::string> args) { return run_program(std::move(args)); }

TEST(Headless, InvokesCommandsAndReportsErrors) {
  testing::TestFolder dir;
  std::string file = dir.write("note.txt", "hello\n");
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int code;
  };
  const Case cases[] = {
      {{"--invoke", "read_text_file", R"({"path":")" + file + R"("})"},
       R"({"path":")" + file +
           R"(","content":"hello\n"})"
           "\n",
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
  for (const char* bad : {"[1]", "not json", "\"text\""}) {
    Invocation run = invoke({"--invoke", "app_version", bad});
    EXPECT_EQ(run.code, 2) << bad;
    EXPECT_FALSE(run.err.empty());
  }
  // As deep as one command-line argument can carry.
  const std::string deep = std::string(65000, '[') + std::string(65000, ']');
  Invocation nested = invoke({"--invoke", "app_version", R"({"a":)" + deep + R"(,"b":1})"});
  EXPECT_EQ(nested.code, 2);
  EXPECT_EQ(nested.err, "The arguments are not valid JSON: JSON nested deeper than 256 levels\n");
  Invocation write = invoke(
      {"--invoke", "write_text_file", R"({"path":")" + dir.str("new.txt") + R"(","content":"ü"})"});
  EXPECT_EQ(write.out, "null\n");
  EXPECT_EQ(testing::read_bytes(dir.path() / "new.txt"), "ü");
}

}  // namespace
}  // namespace veltrane
