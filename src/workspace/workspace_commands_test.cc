#include "workspace/workspace_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/program_for_tests.h"
#include "base/test_folder.h"
#include "commands/dispatcher.h"

namespace veltrane {
namespace {

using testing::TestFolder;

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
    ASSERT_NE(command, nullptr) << c.name;
    std::vector<std::string> keys;
    for (const auto& arg : command->args) keys.push_back(arg.key);
    EXPECT_EQ(keys, c.keys) << c.name;
    EXPECT_EQ(command->lane, c.lane) << c.name;
  }
  EXPECT_EQ(table.find("run_project_command")->args[0].type, ArgType::kOptionalString);
  EXPECT_EQ(table.find("create_project_entry")->args[2].type, ArgType::kBoolean);
}

TEST(WorkspaceCommands, AddOnsComeFromTheResourcesFolderFoundOnEachCall) {
  TestFolder dir;
  dir.write("resources/plugins/a.json",
            R"({"id":"a","name":"A","description":"d","language":"js","insert_text":"x"})");
  dir.write("data/extensions/b.json", R"(["b","B","d","py","y"])");
  dir.write("resources/templates/python/main.py", "pass\n");
  bool installed = false;
  AppContext context;
  context.data_folder = dir.path() / "data";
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
    return result.ok() ? result->dump() : result.error();
  };
  EXPECT_EQ(reply("edition_info"), R"({"edition":"standalone","resources_loaded":false})");
  EXPECT_EQ(reply("list_installed_plugins"), "[]");
  EXPECT_EQ(reply("list_installed_templates"), "[]");
  installed = true;
  EXPECT_EQ(reply("edition_info"), R"({"edition":"installed","resources_loaded":true})");
  EXPECT_EQ(reply("list_installed_plugins"),
            R"([{"id":"a","name":"A","description":"d","language":"js","insert_text":"x"},)"
            R"({"id":"b","name":"B","description":"d","language":"py","insert_text":"y"}])");
  EXPECT_EQ(reply("list_installed_templates"),
            R"([{"id":"python:main.py","name":"main.py","language":"python","content":"pass\n"}])");

  CommandTable plain;
  register_workspace_commands(plain);
  Dispatcher no_locator(std::move(plain), AppContext{});
  EXPECT_EQ(no_locator.call("edition_info", Json::object())->dump(),
            R"({"edition":"standalone","resources_loaded":false})");
}

// The seven commands answer through the executable's --invoke mode.
TEST(WorkspaceCommands, AnswerThroughInvoke) {
#ifdef _WIN32
  GTEST_SKIP() << "its cases run `ls` through /bin/sh and spell POSIX paths into the JSON";
#else
  TestFolder dir;
  dir.write("project/src/main.rs", "fn main() {\r\n    println!(\"Привет\");\r\n}\r\n");
  const std::string root = std::filesystem::canonical(dir.path()).string() + "/project";
  auto invoke = [](const std::string& name, const std::string& args) {
    auto run = testing::run_program({"--invoke", name, args});
    return run.code == 0 ? run.out : "error: " + run.err;
  };
  const std::string r = R"({"root":")" + root + R"(")";
  struct Case {
    const char* name;
    std::string args;
    std::string reply;
  };
  const Case cases[] = {
      {"list_project", r + "}",
       R"([{"name":"src","path":")" + root +
           R"(/src","directory":true,"children":[{"name":"main.rs","path":")" + root +
           R"(/src/main.rs","directory":false,"children":[]}]}])"
           "\n"},
      {"search_project", r + R"(,"query":"привет"})",
       R"([{"path":")" + root +
           R"(/src/main.rs","line":2,"preview":"println!(\"Привет\");"}])"
           "\n"},
      {"create_project_entry", r + R"(,"name":" notes.md ","directory":false})",
       "\"" + root + "/notes.md\"\n"},
      {"create_project_entry", r + R"(,"name":"../evil","directory":true})",
       "error: Недопустимое имя файла или папки\n"},
      {"run_project_command", r + R"(,"command":"ls; exit 4"})",
       R"({"stdout":"notes.md\nsrc\n","stderr":"","code":4})"
       "\n"},
      {"run_project_command", R"({"root":null,"command":"  "})", "error: Enter a command\n"},
      {"list_project", "{}", "error: command list_project missing required key root\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(invoke(c.name, c.args), c.reply) << c.name;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "evil"));
#endif
}

}  // namespace
}  // namespace veltrane
