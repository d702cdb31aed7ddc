/*
 * Runs real child processes, folders and system calls to check the base helpers on Windows. The
 * test executable is also its own child: an initializer that runs before main reads a role from
 * the environment, plays it and exits, so tests relaunch this binary with the role in the spec's
 * environment. Results come back through the output run_child captures or, for a process started
 * further down the tree, through a pid file that the test polls until a number appears. The last
 * tests check pure conversions: quoting, long paths and error text.
 */
#include <gtest/gtest.h>
#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/child_process.h"
#include "base/system_error.h"
#include "base/test_folder.h"
#include "base/wide_text.h"

namespace veltrane {
namespace {

using namespace std::chrono_literals;

// A null module handle names the running executable. The returned length leaves out the
// terminator, so the view covers the path alone.
std::string own_executable() {
  wchar_t path[MAX_PATH * 4];
  DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  return from_wide(std::wstring_view(path, length));
}

// The test binary doubles as the child: VELTRANE_CHILD_ROLE picks what it does before any test
// runs. "echo" writes each argument the C runtime split from its command line on a line of its
// own; "pid" writes its process id to VELTRANE_CHILD_PID_FILE and sleeps; "tree" starts a
// grandchild ("sleep"), writes the grandchild's process id there and sleeps; "sleep" sleeps.
const bool child_role_done = [] {
  // An ordinary test run has no role set, so the initializer returns and gtest starts as usual.
  const char* role = std::getenv("VELTRANE_CHILD_ROLE");
  if (role == nullptr) return false;
  std::string_view what(role);
  if (what == "echo") {
    int count = 0;
    // Splits the raw command line again, so the output shows what the parent's quoting really
    // delivers. Entry 0 is the program, hence the loop from 1; the brackets make an empty argument
    // visible as "[]".
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    for (int i = 1; i < count; ++i) std::printf("[%s]\n", from_wide(arguments[i]).c_str());
    std::fflush(stdout);
    std::exit(0);
  }
  // The temporary stream closes at the end of the statement, so the number is on disk before the
  // long sleep begins.
  if (what == "pid")
    std::ofstream(std::getenv("VELTRANE_CHILD_PID_FILE")) << ::GetCurrentProcessId();
  if (what == "tree") {
    // CreateProcessW below gets a null environment and so passes on this process's own. Without
    // the change the grandchild would play "tree" as well and start yet another process.
    _putenv_s("VELTRANE_CHILD_ROLE", "sleep");
    std::wstring command = L"\"" + to_wide(own_executable()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // The command line must be a writable buffer, which is why data() of a non-const string is
    // passed.
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &info))
      std::exit(2);
    std::ofstream(std::getenv("VELTRANE_CHILD_PID_FILE")) << info.dwProcessId;
  }
  ::Sleep(60000);
  // Ends the process before gtest can start. The bounded sleep also means that a child left behind
  // by a failed test goes away by itself.
  std::exit(0);
}();

TEST(ChildProcessWindows, ArgumentsArriveAsTheyWereGiven) {
  // Each case endangers the round trip in its own way: the empty argument can vanish, the final
  // backslash after "Program Files" can escape a closing quote, and %PATH% or & would change if a
  // shell came between.
  const std::vector<std::string> cases = {
      "plain",
      "two words",
      "",
      "tab\there",
      "say \"hi\"",
      "trailing\\",
      "C:\\Program Files\\x\\",
      "a\\\\b",
      "\\\"",
      "Привет мир",
      "%PATH%",
      "a&b|c>d",
  };
  ChildSpec spec;
  spec.program = own_executable();
  spec.arguments = cases;
  spec.environment = {{"VELTRANE_CHILD_ROLE", "echo"}};
  auto output = run_child(spec);
  ASSERT_TRUE(output.ok()) << output.error();
  std::string expected;
  for (const std::string& argument : cases) expected += "[" + argument + "]\n";
  std::string got = output->stdout_bytes;
  // Text-mode stdout writes "\n" as "\r\n". No case contains '\r', so removing them all loses
  // nothing of the arguments.
  std::erase(got, '\r');
  EXPECT_EQ(got, expected);
  EXPECT_EQ(output->exit_code, 0);
}

TEST(ChildProcessWindows, ExitCodesOutputAndStartFailures) {
  // In the last case the blank before 1>&2 belongs to the echoed text, hence "err \r\n". Its exit
  // code 259 equals STILL_ACTIVE, so a runner that took that value to mean "still running" would
  // fail here.
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string out;
    std::string err;
  } cases[] = {
      {{"/d", "/s", "/c", "exit 3"}, 3, "", ""},
      {{"/d", "/s", "/c", "exit 0"}, 0, "", ""},
      {{"/d", "/s", "/c", "echo out& echo err 1>&2& exit 259"}, 259, "out\r\n", "err \r\n"},
  };
  for (const Case& c : cases) {
    ChildSpec spec;
    spec.program = "cmd.exe";  // found on PATH
    spec.arguments = c.arguments;
    auto output = run_child(spec);
    ASSERT_TRUE(output.ok()) << output.error();
    EXPECT_EQ(output->exit_code, c.exit_code) << c.arguments.back();
    EXPECT_EQ(output->stdout_bytes, c.out) << c.arguments.back();
    EXPECT_EQ(output->stderr_bytes, c.err) << c.arguments.back();
  }
  ChildSpec missing;
  missing.program = "no-such-program-here";
  // A program that can't be found is an error of run_child itself, not an exit code; 2 is
  // ERROR_FILE_NOT_FOUND.
  auto failed = run_child(missing);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().ends_with(" (os error 2)")) << failed.error();
}

TEST(ChildProcessWindows, ShellCommandLinesRunAsTyped) {
  // The double blank and the quotes must reach cmd unchanged. The blank before & is echoed too, so
  // the second line ends in a blank.
  const std::tuple<std::string, std::string, int> cases[] = {
      {"echo a  b", "a  b\r\n", 0},
      {"echo \"quoted words\" & exit 4", "\"quoted words\" \r\n", 4},
      {"(echo one) && echo two", "one\r\ntwo\r\n", 0},
      {"exit /b 7", "", 7},
  };
  for (const auto& [line, out, code] : cases) {
    auto output = run_child(shell_command_spec(line));
    ASSERT_TRUE(output.ok()) << output.error();
    EXPECT_EQ(output->stdout_bytes, out) << line;
    EXPECT_EQ(output->exit_code, code) << line;
  }
}

TEST(ChildProcessWindows, EnvironmentAndWorkingFolder) {
  testing::TestFolder dir;
  ChildSpec spec;
  spec.program = "cmd.exe";
  spec.arguments = {"/d", "/s", "/c", "echo %VELTRANE_X%& cd"};
  spec.environment = {{"VELTRANE_X", "value"}};
  spec.working_folder = dir.str();
  auto output = run_child(spec);
  ASSERT_TRUE(output.ok()) << output.error();
  // The first line is the variable's value and the second comes from cd. Only the folder's last
  // name is looked for there, so another spelling of its parents does no harm.
  EXPECT_EQ(output->stdout_bytes.substr(0, output->stdout_bytes.find('\r')), "value");
  EXPECT_NE(output->stdout_bytes.find(dir.path().filename().string()), std::string::npos)
      << output->stdout_bytes;
}

TEST(ChildProcessWindows, StopEndsTheWholeTree) {
  testing::TestFolder dir;
  const std::string pid_file = dir.str("pid");
  ChildControl control(2s);
  ChildSpec spec;
  spec.program = own_executable();
  spec.environment = {{"VELTRANE_CHILD_ROLE", "tree"}, {"VELTRANE_CHILD_PID_FILE", pid_file}};
  spec.own_process_group = true;
  spec.control = &control;
  // Written by the runner thread and read only after join(), so it needs no lock.
  std::optional<Result<ChildOutput>> result;
  std::thread runner([&] { result.emplace(run_child(spec)); });
  DWORD grandchild = 0;
  for (auto give_up = std::chrono::steady_clock::now() + 30s;
       grandchild == 0 && std::chrono::steady_clock::now() < give_up;) {
    std::this_thread::sleep_for(50ms);
    // While the file is missing or empty the extraction leaves the variable at 0, which the loop
    // takes as "not yet".
    std::ifstream(pid_file) >> grandchild;
  }
  ASSERT_NE(grandchild, 0u);
  // Opened before the stop: the handle keeps the process object, so the wait below works even once
  // the process has ended, and its id can't pass to another process meanwhile.
  HANDLE watched = ::OpenProcess(SYNCHRONIZE, FALSE, grandchild);
  ASSERT_NE(watched, nullptr);
  EXPECT_TRUE(control.stop());
  runner.join();
  ASSERT_TRUE(result && result->ok());
  EXPECT_TRUE((*result)->stopped);
  EXPECT_EQ(::WaitForSingleObject(watched, 5000), WAIT_OBJECT_0) << "the grandchild lives on";
  ::CloseHandle(watched);
  EXPECT_FALSE(control.stop());  // nothing runs any more
}

// A command that starts a program in the background and ends: the program goes on, as it does
// on POSIX (only Stop and the end of the editor end a tree).
TEST(ChildProcessWindows, BackgroundProgramsOutliveTheirCommand) {
  testing::TestFolder dir;
  const std::string pid_file = dir.str("pid");
  // start takes its first quoted argument as a window title, so the empty one keeps the quoted
  // program path from being read as the title.
  ChildSpec spec = shell_command_spec("start \"\" /b \"" + own_executable() + "\"");
  spec.environment = {{"VELTRANE_CHILD_ROLE", "pid"}, {"VELTRANE_CHILD_PID_FILE", pid_file}};
  spec.stop_reading_at_exit = true;
  auto output = run_child(spec);
  ASSERT_TRUE(output.ok()) << output.error();
  DWORD grandchild = 0;
  for (auto give_up = std::chrono::steady_clock::now() + 30s;
       grandchild == 0 && std::chrono::steady_clock::now() < give_up;) {
    std::this_thread::sleep_for(50ms);
    std::ifstream(pid_file) >> grandchild;
  }
  ASSERT_NE(grandchild, 0u);
  // Nothing else ends this process early, so the handle also asks for the right to terminate it.
  // The wait must time out, which shows that it is still running after its command ended.
  HANDLE watched = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, grandchild);
  ASSERT_NE(watched, nullptr);
  EXPECT_EQ(::WaitForSingleObject(watched, 500), static_cast<DWORD>(WAIT_TIMEOUT));
  ::TerminateProcess(watched, 0);
  ::CloseHandle(watched);
}

TEST(ChildProcessWindows, QuotesForTheRuntimesSplitting) {
  // Backslashes matter only before a quote. "end\" needs no quotes and stays as it is; "end
  // space\" is quoted, so its last backslash is doubled; in a\"b the backslash is doubled and the
  // quote gets one of its own, three in all.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"plain", L"plain"},
      {L"", L"\"\""},
      {L"two words", L"\"two words\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"end\\", L"end\\"},
      {L"end space\\", L"\"end space\\\\\""},
      {L"a\\\"b", L"\"a\\\\\\\"b\""},
  };
  for (const auto& [argument, quoted] : cases) EXPECT_EQ(quote_windows_argument(argument), quoted);
}

TEST(WidePaths, LongFormAndBack) {
  const std::tuple<std::string, std::wstring, std::string> cases[] = {
      {"C:\\Users\\a", L"\\\\?\\C:\\Users\\a", "C:\\Users\\a"},
      {"C:/Users/a/b.txt", L"\\\\?\\C:\\Users\\a\\b.txt", "C:\\Users\\a\\b.txt"},
      {"\\\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x", "\\\\server\\share\\x"},
      {"\\\\?\\D:\\already", L"\\\\?\\D:\\already", "D:\\already"},
      {"C:\\a\\.\\b\\..\\c", L"\\\\?\\C:\\a\\c", "C:\\a\\c"},
      {"C:\\Пример\\файл", L"\\\\?\\C:\\Пример\\файл", "C:\\Пример\\файл"},
  };
  for (const auto& [path, wide, back] : cases) {
    EXPECT_EQ(to_wide_path(path), wide) << path;
    EXPECT_EQ(from_wide_path(wide), back) << path;
  }
  // The middle depends on the current folder, so only the prefix and the end are checked.
  std::wstring relative = to_wide_path("relative/name");
  EXPECT_TRUE(relative.starts_with(L"\\\\?\\") && relative.ends_with(L"\\relative\\name"));
  // A path far beyond MAX_PATH is written and read through its long form.
  testing::TestFolder dir;
  std::string deep = dir.str();
  // Adds 26 or 27 characters a round, 800 in all.
  for (int i = 0; i < 30; ++i) deep += "\\folder-with-a-long-name-" + std::to_string(i);
  ASSERT_GT(deep.size(), 600u);
  std::wstring wide_deep = to_wide_path(deep);
  for (std::size_t at = wide_deep.find(L'\\', 7); at != std::wstring::npos;
       at = wide_deep.find(L'\\', at + 1))
    ::CreateDirectoryW(wide_deep.substr(0, at).c_str(), nullptr);
  EXPECT_TRUE(::CreateDirectoryW(wide_deep.c_str(), nullptr)) << ::GetLastError();
  DWORD attributes = ::GetFileAttributesW(wide_deep.c_str());
  // The failure value has all bits set, so the directory test alone would pass on it.
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(WindowsErrorText, SystemTextWithTheCode) {
  const std::pair<unsigned long, std::string> cases[] = {
      {ERROR_FILE_NOT_FOUND, " (os error 2)"},
      {ERROR_ACCESS_DENIED, " (os error 5)"},
      {ERROR_SHARING_VIOLATION, " (os error 32)"},
  };
  for (const auto& [code, ending] : cases) {
    // The wording depends on the system's language, so only the ending, some text before it and
    // the absence of line breaks are checked.
    std::string text = windows_error_text(code);
    EXPECT_TRUE(text.ends_with(ending)) << text;
    EXPECT_GT(text.size(), ending.size() + 3) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace veltrane
