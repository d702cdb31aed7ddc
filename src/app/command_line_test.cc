/*
 * Checks how the program starts: argument lists become options or a usage error, path arguments
 * become a folder, files, places and errors, and the built program runs commands whose JSON
 * arguments arrive on standard input. The first two are tested in-process with tables of cases;
 * the last starts the executable as a child and reads its output and exit code. Path tests use
 * real files in a test folder and compare with its canonical form, because the resolved paths are
 * canonical too.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/all_commands.h"
#include "app/program_for_tests.h"
#include "app/startup_paths.h"
#include "base/canonical_path.h"
#include "base/test_folder.h"
#include "commands/dispatcher.h"
#include "workspace/folder_listing.h"

namespace veltrane {
namespace {

using Mode = StartOptions::Mode;

TEST(CommandLine, ParsesOptionsPathsAndInvocations) {
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    std::vector<std::string> paths;
    std::optional<std::string> arguments;
    bool from_input;
  };
  // The quoted "{}" is JSON text given after the command name, while a bare {} in the same column
  // is an empty optional. A lone - sets from_input and leaves the text unset. After -- even --help
  // is a path, whereas --help after x still switches the mode and keeps x among the paths.
  const Case cases[] = {
      {{}, Mode::kWindow, {}, std::nullopt, false},
      {{"."}, Mode::kWindow, {"."}, std::nullopt, false},
      {{"a.py", "--automation", "b.md"}, Mode::kWindow, {"a.py", "b.md"}, std::nullopt, false},
      {{"--", "-odd.txt", "--help"}, Mode::kWindow, {"-odd.txt", "--help"}, std::nullopt, false},
      {{""}, Mode::kWindow, {""}, std::nullopt, false},
      {{"--invoke", "app_version"}, Mode::kInvoke, {}, std::nullopt, false},
      {{"--invoke", "read_text_file", "{}"}, Mode::kInvoke, {}, "{}", false},
      {{"--invoke", "write_text_file", "-"}, Mode::kInvoke, {}, std::nullopt, true},
      {{"--invoke", "write_text_file", "-", "--data-dir=/tmp/d"}, Mode::kInvoke, {}, {}, true},
      {{"x", "--help"}, Mode::kHelp, {"x"}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    // front() on an empty vector is undefined, and the first case has no arguments.
    std::string label = c.args.empty() ? "(none)" : c.args.front();
    auto options = parse_command_line(c.args);
    ASSERT_TRUE(options.ok()) << label << ": " << options.error();
    EXPECT_EQ(options->mode, c.mode) << label;
    EXPECT_EQ(options->paths, c.paths) << label;
    EXPECT_EQ(options->arguments, c.arguments) << label;
    EXPECT_EQ(options->arguments_from_input, c.from_input) << label;
  }

  // Paths are refused beside --invoke wherever they stand, before the flag or after the command.
  // In the first row {} is the command's JSON text, so only a.txt counts as a path and is named in
  // the error.
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--invoke", "app_version", "{}", "a.txt"}, "--invoke takes no paths to open: a.txt"},
      {{"a.txt", "--invoke", "app_version"}, "--invoke takes no paths to open: a.txt"},
      {{"-"}, "Unknown option: -"},
      {{"--frobnicate"}, "Unknown option: --frobnicate"},
      {{"--invoke"}, "--invoke needs a command name"},
      {{"--serve=r1/"}, "--serve takes letters, digits and -: r1/"},
      {{"--serve", "a.txt"}, "--serve takes no paths to open: a.txt"},
  };
  for (const auto& [args, error] : refused) {
    auto options = parse_command_line(args);
    ASSERT_FALSE(options.ok()) << args.front();
    EXPECT_EQ(options.error(), error);
  }
}

TEST(CommandLine, ServesWithTheStreamPrefixGiven) {
  // The element type of the list is deduced from the first pair, which is why that one is spelled
  // out and the next can be bare braces.
  for (const auto& [arg, prefix] :
       {std::pair<std::string, std::string>{"--serve", ""}, {"--serve=r12-", "r12-"}}) {
    auto options = parse_command_line({arg});
    ASSERT_TRUE(options.ok()) << options.error();
    EXPECT_EQ(options->mode, StartOptions::Mode::kServe);
    EXPECT_EQ(options->stream_prefix, prefix);
  }
}

TEST(CommandLine, ReadsTheRenderChoice) {
  // A missing flag must stay distinguishable from --render=auto, so the expected values are
  // optionals: nullopt without the flag, kAuto for the explicit word.
  const std::pair<std::vector<std::string>, std::optional<RenderChoice>> cases[] = {
      {{}, std::nullopt},
      {{"--render=auto"}, RenderChoice::kAuto},
      {{"--render=gpu", "."}, RenderChoice::kGpu},
      {{"--render=software"}, RenderChoice::kSoftware},
  };
  for (const auto& [args, render] : cases) {
    auto options = parse_command_line(args);
    ASSERT_TRUE(options.ok()) << options.error();
    EXPECT_EQ(options->render, render);
  }
  for (const std::string bad : {"--render=", "--render=GPU", "--render=fast"}) {
    auto options = parse_command_line({bad});
    ASSERT_FALSE(options.ok()) << bad;
    // "--render=" is 9 characters long, so substr(9) leaves the value alone: --render=GPU must be
    // quoted back as GPU, which also shows that case matters.
    EXPECT_EQ(options.error(), "--render takes auto, gpu or software: " + bad.substr(9));
  }
}

// `relative` ("a/b") under `root`, with the system's separators.
std::string under(const std::string& root, std::string relative) {
  std::replace(relative.begin(), relative.end(), '/', kPathSeparator);
  return join_path(root, relative);
}

TEST(StartupPaths, ResolvesFoldersAndFilesAndReportsMissingOnes) {
  testing::TestFolder dir;
  // The test folder may itself be reached through a link. Expected paths are built on its
  // canonical form, or the string comparisons below would fail there.
  const std::string root = *canonical_path(dir.str());
  dir.make_folder("proj/src");
  dir.make_folder("other");
  dir.write("proj/a.py", "print(1)\n");
  dir.write("proj/b.md", "# b\n");

  const std::string missing = "Cannot open file: " + testing::missing_file_text();
#ifdef _WIN32
  const std::string not_folder = "Cannot open file: " + windows_error_text(3);  // path not found
#else
  const std::string not_folder = "Cannot open file: Not a directory (os error 20)";
#endif
  // "..", links and repeated separators resolve; the first folder wins; files keep their order.
  std::vector<std::string> given = {dir.str("proj/src/.."), dir.str("other"),
                                    dir.str("proj") + "//b.md"};
  // Grows in step with `given`, one entry for each file argument. The two folders add nothing
  // here: the first becomes the folder to open, and "other" is dropped without an error.
  std::vector<std::string> resolved = {under(root, "proj/b.md")};
#ifndef _WIN32
  // A symbolic link (Windows makes them only with a privilege or in developer mode).
  std::filesystem::create_symlink(dir.path() / "proj/b.md", dir.path() / "link.md");
  given.push_back(dir.str("link.md"));
  // The link resolves to its target, so proj/b.md is expected twice: a file named by two arguments
  // is not merged into one entry.
  resolved.push_back(under(root, "proj/b.md"));
#endif
  // Given after b.md on purpose: a sorted result would put a.py first and fail the comparison.
  given.push_back(dir.str("proj/a.py"));
  resolved.push_back(under(root, "proj/a.py"));
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> folder;
    std::vector<std::string> files;
    std::vector<std::string> errors;
  };
  // A bad path does not stop the ones after it. In the fourth case missing.txt and a.py/x each add
  // an error, in the order given, and a.py still opens; a.py/x fails differently because it uses a
  // file as a folder.
  const Case cases[] = {
      {{}, std::nullopt, {}, {}},
      {{dir.str("proj")}, under(root, "proj"), {}, {}},
      {given, under(root, "proj"), resolved, {}},
      {{dir.str("missing.txt"), dir.str("proj/a.py") + "/x", dir.str("proj/a.py")},
       std::nullopt,
       {under(root, "proj/a.py")},
       {missing, not_folder}},
      {{""}, std::nullopt, {}, {missing}},
  };
  for (const auto& c : cases) {
    StartupPaths paths = resolve_startup_paths(c.args);
    EXPECT_EQ(paths.folder, c.folder);
    EXPECT_EQ(paths.files, c.files);
    EXPECT_EQ(paths.errors, c.errors);
  }

  // A folder on another machine is passed on in its plain form, the first one only; a bad
  // address is an error of its own, and a local folder beside it still opens.
  StartupPaths remote = resolve_startup_paths(
      {"ssh://me@build:2222/srv/a%20b/", "ssh://second/x", "ssh://-x/y", dir.str("proj")});
  // The plain form loses the trailing slash but keeps the user, the port and the escaped space
  // %20.
  EXPECT_EQ(remote.remote, "ssh://me@build:2222/srv/a%20b");
  EXPECT_EQ(remote.folder, under(root, "proj"));
  ASSERT_EQ(remote.errors.size(), 1u);
  EXPECT_NE(remote.errors[0].find("is not a host name"), std::string::npos) << remote.errors[0];

  // Relative to the current folder, as a shell passes them.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path() / "proj");
  StartupPaths relative = resolve_startup_paths({".", "a.py"});
  // The current folder belongs to the whole process, so it is put back before any check runs and
  // later tests are not affected.
  std::filesystem::current_path(previous);
  EXPECT_EQ(relative.folder, under(root, "proj"));
  EXPECT_EQ(relative.files, std::vector<std::string>{under(root, "proj/a.py")});

  // The page receives them through the command, at once and with no arguments.
  AppContext context;
  context.startup_paths = resolve_startup_paths({dir.str("proj"), dir.str("nothing")});
  Dispatcher dispatcher(build_command_table(), context);
  ASSERT_EQ(dispatcher.table().find("startup_paths")->lane, Lane::kImmediate);
  auto reply = dispatcher.call("startup_paths", Json::object());
  ASSERT_TRUE(reply.ok()) << reply.error();
  // Every key is expected even when there is nothing to report: null for the remote folder, empty
  // arrays for files and places. {missing} becomes an array of one string.
  Json expected = {{"folder", under(root, "proj")},
                   {"remote", nullptr},
                   {"files", Json::array()},
                   {"places", Json::array()},
                   {"errors", {missing}}};
  EXPECT_EQ(reply->dump(), expected.dump());
}

// `main.c:42` and `main.c:42:7` name a file at a place, as compilers and other editors print
// them; a file whose name really ends so is that file.
TEST(StartupPaths, ReadsALineAndColumnAfterAFile) {
  testing::TestFolder dir;
  const std::string root = *canonical_path(dir.str());
  dir.make_folder("proj");
  dir.write("proj/main.c", "int main(void) { return 0; }\n");
  const std::string main_c = under(root, "proj/main.c");
  const std::string missing = "Cannot open file: " + testing::missing_file_text();
  struct Case {
    std::string arg;
    std::vector<std::string> files;
    int line;  // 0: no place
    int column;
    std::size_t errors;
  };
  // A line without a column gives column 0. Line numbers start at 1, so :0 is no place, and a
  // suffix that is only partly numeric, as in :4:x, is not cut down to its valid part. A number
  // after a folder or a missing file is an error as well.
  const Case cases[] = {
      {dir.str("proj/main.c:42"), {main_c}, 42, 0, 0},
      {dir.str("proj/main.c:42:7"), {main_c}, 42, 7, 0},
      {dir.str("proj/main.c:0"), {}, 0, 0, 1},
      {dir.str("proj/main.c:x"), {}, 0, 0, 1},
      {dir.str("proj/main.c:4:x"), {}, 0, 0, 1},
      {dir.str("proj:3"), {}, 0, 0, 1},
      {dir.str("proj/other.c:3"), {}, 0, 0, 1},
  };
  for (const auto& c : cases) {
    StartupPaths paths = resolve_startup_paths({c.arg});
    EXPECT_EQ(paths.files, c.files) << c.arg;
    EXPECT_EQ(paths.errors.size(), c.errors) << c.arg;
    if (c.line == 0) {
      EXPECT_TRUE(paths.places.empty()) << c.arg;
      continue;
    }
    // Must stop the test on failure, since places[0] is read next.
    ASSERT_EQ(paths.places.size(), 1u) << c.arg;
    EXPECT_EQ(paths.places[0].file, main_c);
    EXPECT_EQ(paths.places[0].line, c.line);
    EXPECT_EQ(paths.places[0].column, c.column);
  }
  // The message is the one for any missing file; the :3 does not change it.
  EXPECT_EQ(resolve_startup_paths({dir.str("proj/other.c:3")}).errors,
            std::vector<std::string>{missing});
#ifndef _WIN32
  // A colon is an ordinary character in a POSIX file name.
  dir.write("proj/notes:42", "x\n");
  // The file exists under its full name, so :42 must not be split off as a line.
  StartupPaths literal = resolve_startup_paths({dir.str("proj/notes:42")});
  EXPECT_EQ(literal.files, std::vector<std::string>{under(root, "proj/notes:42")});
  EXPECT_TRUE(literal.places.empty());
#endif
}

// Runs the program with `input` as its standard input.
testing::Invocation run_with_input(const testing::TestFolder& dir, std::vector<std::string> args,
                                   const std::string& input) {
  ChildSpec spec;
  spec.program = VELTRANE_EXECUTABLE;
  spec.arguments = std::move(args);
  spec.input_file = dir.write("input.json", input);
  auto output = run_child(spec);
  // A child that could not be run gives -1 with the reason in the error text, so a failed check on
  // the code can show why. A run without an exit code gives -1 too.
  if (!output) return {"", output.error(), -1};
  return {output->stdout_bytes, output->stderr_bytes, output->exit_code.value_or(-1)};
}

TEST(InvokeFromStandardInput, TakesArgumentsLargerThanOneCommandLineArgument) {
  testing::TestFolder dir;
  const std::string target = dir.str("big.txt");
  // 5 * 1024 * 1024 is 5,242,880 bytes and counts the content alone. The JSON text around it is
  // longer still, so the first run also shows that standard input is not held to this limit.
  constexpr std::size_t kLimit = 5 * 1024 * 1024;
  auto write_args = [&](std::size_t size) {
    return Json({{"path", target}, {"content", std::string(size, 'a')}}).dump();
  };

  testing::Invocation fits =
      run_with_input(dir, {"--invoke", "write_text_file", "-"}, write_args(kLimit));
  EXPECT_EQ(fits.code, 0) << fits.err;
  EXPECT_EQ(fits.out, "null\n");
  EXPECT_EQ(std::filesystem::file_size(target), kLimit);

  // Without this the file from the first run would make the final exists check fail, whatever the
  // second run did.
  std::filesystem::remove(target);
  testing::Invocation too_big =
      run_with_input(dir, {"--invoke", "write_text_file", "-"}, write_args(kLimit + 1));
  EXPECT_EQ(too_big.code, 1);
  EXPECT_EQ(too_big.err, "File is larger than the 5 MB editor limit\n");
  EXPECT_FALSE(std::filesystem::exists(target));

  // Code 2 means the arguments were refused before the command ran: [1] is valid JSON but not an
  // object. {"x":1} is an object, and app_version accepts the key it does not know. A failure of
  // the command itself gives 1, as above.
  const std::pair<std::string, int> other_inputs[] = {{"", 2}, {"[1]", 2}, {"{\"x\":1}", 0}};
  for (const auto& [input, code] : other_inputs) {
    testing::Invocation run = run_with_input(dir, {"--invoke", "app_version", "-"}, input);
    EXPECT_EQ(run.code, code) << input;
  }

  testing::Invocation help = testing::run_program({"--help"});
  EXPECT_EQ(help.code, 0);
  // Only fragments are matched, so the rest of the help text can change freely.
  EXPECT_NE(help.out.find("veltrane-studio [options] [folder] [file...]"), std::string::npos);
  EXPECT_NE(help.out.find("--invoke <command> -"), std::string::npos);
}

}  // namespace
}  // namespace veltrane
