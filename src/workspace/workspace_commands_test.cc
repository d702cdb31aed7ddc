/*
 * Checks the workspace commands at three levels: the entries placed in the table, calls through a
 * Dispatcher inside the test process, and calls through the program started with --invoke. The
 * later two compare whole JSON replies as text, so key order, spacing and escaping are part of
 * what is checked. Each of them builds its own files in a TestFolder.
 */
#include "workspace/workspace_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/program_for_tests.h"
#include "base/canonical_path.h"
#include "base/json.h"
#include "base/test_folder.h"
#include "commands/dispatcher.h"
#include "workspace/folder_listing.h"

namespace veltrane {
namespace {

using testing::TestFolder;

// Keys are compared as ordered lists, so swapping two arguments of a command fails the test just
// as renaming one does.
TEST(WorkspaceCommands, AreRegisteredWithTheirArgumentsAndLanes) {
  CommandTable table;
  register_workspace_commands(table);
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    Lane lane;
  };
  const Case cases[] = {
      {"list_project", {"root"}, Lane::kWorkspace},
      {"search_project", {"root", "query"}, Lane::kWorkspace},
      {"create_project_entry", {"root", "name", "directory"}, Lane::kWorkspace},
      {"run_project_command", {"root", "command"}, Lane::kRunner},
      {"list_installed_plugins", {}, Lane::kWorkspace},
      {"list_installed_templates", {}, Lane::kWorkspace},
      {"edition_info", {}, Lane::kWorkspace},
  };
  for (const auto& c : cases) {
    const CommandSpec* command = table.find(c.name);
    // ASSERT rather than EXPECT, because the lines below dereference the pointer.
    ASSERT_NE(command, nullptr) << c.name;
    std::vector<std::string> keys;
    for (const auto& arg : command->args) keys.push_back(arg.key);
    EXPECT_EQ(keys, c.keys) << c.name;
    EXPECT_EQ(command->lane, c.lane) << c.name;
  }
  // The case table holds no argument types, so the two that differ from a plain string are checked
  // by position: root is argument 0, directory is argument 2.
  EXPECT_EQ(table.find("run_project_command")->args[0].type, ArgType::kOptionalString);
  EXPECT_EQ(table.find("create_project_entry")->args[2].type, ArgType::kBoolean);
}

TEST(WorkspaceCommands, AddOnsComeFromTheResourcesFolderFoundOnEachCall) {
  TestFolder dir;
  dir.write("resources/plugins/a.json",
            R"({"id":"a","name":"A","description":"d","language":"js","insert_text":"x"})");
  // This plugin is an array whose values go by position, unlike a.json with its named keys; the
  // reply expected below gives both in the same object form.
  dir.write("data/extensions/b.json", R"(["b","B","d","py","y"])");
  dir.write("resources/templates/python/main.py", "pass\n");
  bool installed = false;
  AppContext context;
  context.data_folder = dir.path() / "data";
  // Captures by reference, so setting installed after the dispatcher has been built still changes
  // what the next call finds.
  context.locate_resources = [&]() -> std::optional<std::filesystem::path> {
    if (!installed) return std::nullopt;
    return dir.path() / "resources";
  };
  CommandTable table;
  register_workspace_commands(table);
  Dispatcher dispatcher(std::move(table), context);
  auto reply = [&](const char* name) {
    auto result = dispatcher.call(name, Json::object());
    EXPECT_TRUE(result.ok());
    // On failure the error text is returned, so the comparison at the call site shows it instead
    // of reading a missing value.
    return result.ok() ? result->dump() : result.error();
  };
  EXPECT_EQ(reply("edition_info"), R"({"edition":"standalone","resources_loaded":false})");
  // The list is empty although data/extensions/b.json already exists: without a resources folder,
  // plugins from the data folder are not listed either.
  EXPECT_EQ(reply("list_installed_plugins"), "[]");
  EXPECT_EQ(reply("list_installed_templates"), "[]");
  installed = true;
  EXPECT_EQ(reply("edition_info"), R"({"edition":"installed","resources_loaded":true})");
  EXPECT_EQ(reply("list_installed_plugins"),
            R"([{"id":"a","name":"A","description":"d","language":"js","insert_text":"x"},)"
            R"({"id":"b","name":"B","description":"d","language":"py","insert_text":"y"}])");
  EXPECT_EQ(reply("list_installed_templates"),
            R"([{"id":"python:main.py","name":"main.py","language":"python","content":"pass\n"}])");

  // A default AppContext has no locator at all, which takes the other path in find_resources and
  // must give the same reply as a locator returning nullopt.
  CommandTable plain;
  register_workspace_commands(plain);
  Dispatcher no_locator(std::move(plain), AppContext{});
  EXPECT_EQ(no_locator.call("edition_info", Json::object())->dump(),
            R"({"edition":"standalone","resources_loaded":false})");
}

// The seven commands answer through the executable's --invoke mode.
TEST(WorkspaceCommands, AnswerThroughInvoke) {
  TestFolder dir;
  // The CRLF ends, the indent and the Cyrillic text all matter to the search case: its preview
  // must come back without the indent or line end, and the lower-case query must match the
  // capitalised word.
  dir.write("project/src/main.rs", "fn main() {\r\n    println!(\"Привет\");\r\n}\r\n");
  // The root is made canonical first, so that the paths expected in replies are spelled the same
  // way as those the program prints.
  const std::string root = join_path(*canonical_path(dir.str()), "project");
  const std::string src = join_path(root, "src");
  const std::string main_rs = join_path(src, "main.rs");
  auto invoke = [](const std::string& name, const std::string& args) {
    auto run = testing::run_program({"--invoke", name, args});
    return run.code == 0 ? run.out : "error: " + run.err;
  };
  // Paths go into JSON as JSON strings (Windows paths hold backslashes).
  auto text = [](const std::string& value) { return Json(value).dump(); };
  // Left without its closing brace on purpose; each case appends either "}" or further keys and
  // then the brace.
  const std::string r = R"({"root":)" + text(root);
#ifdef _WIN32
  // The parentheses end the conditional part, so exit runs even when a file is missing. Code 4
  // shows that a failing command is still a normal reply carrying its exit code.
  const std::string listing_command =
      "(if exist notes.md if exist src echo notes.md src)& exit /b 4";
  const std::string listing = "notes.md src\r\n";
#else
  const std::string listing_command = "ls; exit 4";
  const std::string listing = "notes.md\nsrc\n";
#endif
  struct Case {
    const char* name;
    std::string args;
    std::string reply;
  };
  // The order matters, as the cases share one project folder. list_project runs while only src
  // exists, then notes.md is created from a name with spaces around it, and the later shell
  // command expects to see both.
  const Case cases[] = {
      {"list_project", r + "}",
       R"([{"name":"src","path":)" + text(src) +
           R"(,"directory":true,"children":[{"name":"main.rs","path":)" + text(main_rs) +
           R"(,"directory":false,"children":[]}]}])"
           "\n"},
      {"search_project", r + R"(,"query":"привет"})",
       R"([{"path":)" + text(main_rs) +
           R"(,"line":2,"preview":"println!(\"Привет\");"}])"
           "\n"},
      {"create_project_entry", r + R"(,"name":" notes.md ","directory":false})",
       text(join_path(root, "notes.md")) + "\n"},
      {"create_project_entry", r + R"(,"name":"../evil","directory":true})",
       "error: Недопустимое имя файла или папки\n"},
      {"run_project_command", r + R"(,"command":)" + text(listing_command) + "}",
       R"({"stdout":)" + text(listing) +
           R"(,"stderr":"","code":4})"
           "\n"},
      {"run_project_command", R"({"root":null,"command":"  "})", "error: Enter a command\n"},
      {"list_project", "{}", "error: command list_project missing required key root\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(invoke(c.name, c.args), c.reply) << c.name;
  // Joined to the project root, "../evil" would land beside the project folder, so that is where
  // the test makes sure nothing was created.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "evil"));
}

}  // namespace
}  // namespace veltrane
