/*
 * Checks the stream commands from outside, by running the program with --invoke and reading its
 * output and exit code, and from inside, through a Dispatcher without and with a hub. When the
 * program follows a stream, its first output line is the reply with the stream's id and the events
 * come after it, so event n stands at index n + 1.
 */
#include "streams/stream_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/program_for_tests.h"
#include "base/test_folder.h"
#include "commands/dispatcher.h"
#include "streams/stream_hub.h"

namespace veltrane {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Unused on Windows, where the test that calls it is skipped.
[[maybe_unused]] std::string read_all(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(StreamCommands, HeadlessFollowsTheStreamWhileInputIsOpen) {
#ifdef _WIN32
  GTEST_SKIP() << "holds standard input open through a POSIX shell pipeline (setsid, sh, kill 0)";
#else
  testing::TestFolder dir;
  // The pipe from sleep stays open: the program must end by itself when the stream does.
  std::string script =
      dir.write("follow.sh",
                "sleep 60 | (\"$1\" --invoke stream_probe_start "
                "'{\"count\":\"5000\",\"size\":\"4\"}' >\"$2/out\"; echo $? >\"$2/code\"; "
                "kill 0)\n");
  // A session of its own confines the script's `kill 0`, which signals a whole process group, to
  // the script and its sleep, away from the test runner.
  std::string command =
      "setsid --wait sh " + script + " " + VELTRANE_EXECUTABLE + " " + dir.str() + " 2>/dev/null";
  // The kill takes the shell too, so this status says nothing; the program's exit code was written
  // to a file before it.
  int status = std::system(command.c_str());
  (void)status;
  EXPECT_EQ(read_all(dir.str("code")), "0\n");
  auto lines = lines_of(read_all(dir.str("out")));
  ASSERT_EQ(lines.size(), 5001u);
  for (int n = 0; n < 5000; ++n) ASSERT_EQ(Json::parse(lines[n + 1])["n"], n);
#endif
}

TEST(StreamCommands, ClosingInputEndsAnEndlessStream) {
  // Standard input of run_program is /dev/null: closed from the start.
  auto run = testing::run_program(
      {"--invoke", "stream_probe_start", R"({"count":"10000000","size":"8"})"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  auto lines = lines_of(run.out);
  ASSERT_GE(lines.size(), 1u);
  // The whole stream would be 10000001 lines: the id and ten million events. Fewer show that it
  // was cut short, and the numbers below must still run from 0 without a gap.
  EXPECT_LT(lines.size(), 10000001u);
  EXPECT_EQ(lines[0], "\"s1\"");
  for (std::size_t i = 1; i < lines.size(); ++i) ASSERT_EQ(Json::parse(lines[i])["n"], i - 1);
}

TEST(StreamCommands, RejectsBadArgumentsAndUnknownStreams) {
  struct Case {
    std::string command;
    std::string args;
    std::string error;
  };
  const Case cases[] = {
      {"stream_probe_start", R"({"count":"-1","size":"1"})",
       "count must be a whole number from 0 to 10000000"},
      {"stream_probe_start", R"({"count":"3x","size":"1"})",
       "count must be a whole number from 0 to 10000000"},
      {"stream_probe_start", R"({"count":"1","size":"2000000"})",
       "size must be a whole number from 0 to 1048576"},
      {"stream_probe_reply", R"({"size":""})", "size must be a whole number from 0 to 1048576"},
  };
  for (const auto& c : cases) {
    auto run = testing::run_program({"--invoke", c.command, c.args});
    EXPECT_EQ(run.code, 1) << c.args;
    EXPECT_EQ(run.err, c.error + "\n") << c.args;
  }
  // An unknown id is no error: the reply is false.
  auto unknown = testing::run_program({"--invoke", "stream_end", R"({"id":"s42"})"});
  EXPECT_EQ(unknown.out, "false\n");
}

TEST(StreamCommands, NeedAPlaceToSendEventsTo) {
  CommandTable table;
  register_stream_commands(table);
  Dispatcher without(table, AppContext{});
  auto reply = without.call("stream_probe_start", {{"count", "1"}, {"size", "1"}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Streams need the program's window");

  AppContext context;
  context.streams = std::make_shared<StreamHub>();
  Dispatcher with(table, context);
  // Nothing takes events from this hub, so the producer fills its queue and waits long before ten
  // million events, and the stream is still open when stream_end arrives.
  auto id = with.call("stream_probe_start", {{"count", "10000000"}, {"size", "0"}});
  ASSERT_TRUE(id);
  EXPECT_EQ(with.call("stream_end", {{"id", id->get<std::string>()}}).value(), true);
}

}  // namespace
}  // namespace veltrane
