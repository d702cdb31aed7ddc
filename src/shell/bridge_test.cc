/*
 * Feeds JSON texts and values to the bridge's parsers and compares the requests, replies and error
 * texts they give. One test walks the list of facilities and holds the parsers to the keys named
 * there. The scripted dialog replies are tested on a file in a folder of their own, where each
 * step depends on what the step before left in that file.
 */
#include "shell/bridge.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/test_folder.h"

namespace veltrane::shell {
namespace {

TEST(Bridge, ParsesMessages) {
  auto call = parse_bridge_message(R"({"cmd":"read_text_file","args":{"path":"/x"}})");
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_EQ(call->name, "read_text_file");
  EXPECT_EQ(call->args, Json::parse(R"({"path":"/x"})"));

  auto without_args = parse_bridge_message(R"({"cmd":"app_version"})");
  ASSERT_TRUE(without_args.ok());
  EXPECT_EQ(without_args->args, Json::object());

  // Arguments that are not an object reach the dispatcher as they are; it rejects them.
  auto list_args = parse_bridge_message(R"({"cmd":"x","args":[1]})");
  ASSERT_TRUE(list_args.ok());
  EXPECT_TRUE(list_args->args.is_array());

  // In turn: no JSON at all, two values that are not objects, no `cmd`, a `cmd` that is not a
  // string, and broken JSON.
  for (const char* bad : {"", "[]", "42", R"({"args":{}})", R"({"cmd":5})", "{not json"}) {
    EXPECT_FALSE(parse_bridge_message(bad).ok()) << bad;
  }
}

TEST(Bridge, DeeplyNestedMessagesAreRefused) {
  // 70000 levels are far past the limit of 256 that the message names. The second text puts `cmd`
  // after the deep value, so the refusal cannot depend on having read the command first.
  const std::string deep = std::string(70000, '[') + std::string(70000, ']');
  for (const std::string& text : {R"({"cmd":"x","args":{"a":)" + deep + R"(,"b":1}})",
                                  R"({"x":)" + deep + R"(,"cmd":"x"})"}) {
    auto call = parse_bridge_message(text);
    ASSERT_FALSE(call.ok());
    EXPECT_EQ(call.error(), "invalid message: JSON nested deeper than 256 levels");
  }
}

TEST(Bridge, ShellFacilitiesCannotClashWithCommands) {
  EXPECT_TRUE(is_shell_facility("shell:open_dialog"));
  EXPECT_TRUE(is_shell_facility("shell:save_dialog"));
  EXPECT_TRUE(is_shell_facility("shell:open_url"));
  EXPECT_TRUE(is_shell_facility("shell:screen_reader"));
  EXPECT_FALSE(is_shell_facility("shell:other"));
  EXPECT_FALSE(is_shell_facility("open_dialog"));
}

// The list the executable prints (--list-commands) names the keys these parsers read.
TEST(Bridge, FacilityListNamesTheKeysTheParsersRead) {
  // Brings the parsers' different result types down to one string, empty on success. A name other
  // than the two dialogs goes to the URL parser.
  auto error_of = [](std::string_view name, const Json& args) -> std::string {
    auto text = [](const auto& result) { return result.ok() ? std::string() : result.error(); };
    if (name == window_facilities::kOpenDialog) return text(parse_open_dialog_args(args));
    if (name == window_facilities::kSaveDialog) return text(parse_save_dialog_args(args));
    return text(parse_open_url_args(args));
  };
  for (const auto& facility : window_facilities::all()) {
    EXPECT_TRUE(is_shell_facility(facility.name)) << facility.name;
    for (const auto& arg : facility.args) {
      // 7 is neither a string nor a boolean, so a parser that reads the key must complain and
      // quote it in backticks. A listed key that its parser does not read would give no such text
      // and fail here.
      std::string error = error_of(facility.name, Json{{std::string(arg.key), 7}});
      EXPECT_NE(error.find("`" + std::string(arg.key) + "`"), std::string::npos)
          << facility.name << ": " << error;
    }
  }
}

TEST(Bridge, DialogArguments) {
  // A null flag reads as false, the same as one left out.
  auto open = parse_open_dialog_args(
      Json::parse(R"({"title":"Открыть","multiple":true,"directory":null})"));
  ASSERT_TRUE(open.ok()) << open.error();
  EXPECT_EQ(open->title, "Открыть");
  EXPECT_TRUE(open->multiple);
  EXPECT_FALSE(open->directory);

  auto defaults = parse_open_dialog_args(Json::object());
  ASSERT_TRUE(defaults.ok());
  EXPECT_EQ(defaults->title, std::nullopt);
  EXPECT_FALSE(defaults->multiple);

  auto save = parse_save_dialog_args(Json::parse(R"({"defaultPath":"/tmp/a.txt"})"));
  ASSERT_TRUE(save.ok());
  EXPECT_EQ(save->default_path, "/tmp/a.txt");

  // A wrong type is refused rather than converted: "yes" does not count as true.
  auto bad_flag = parse_open_dialog_args(Json::parse(R"({"directory":"yes"})"));
  ASSERT_FALSE(bad_flag.ok());
  EXPECT_EQ(
      bad_flag.error(),
      "invalid args `directory` for command `shell:open_dialog`: invalid type: string \"yes\", "
      "expected a boolean");
  auto bad_path = parse_save_dialog_args(Json::parse(R"({"defaultPath":1})"));
  ASSERT_FALSE(bad_path.ok());
  EXPECT_EQ(
      bad_path.error(),
      "invalid args `defaultPath` for command `shell:save_dialog`: invalid type: integer `1`, "
      "expected a string");
}

TEST(Bridge, OpenUrlOnlyForBrowserSchemes) {
  auto url = parse_open_url_args(Json::parse(R"({"url":"https://example.org/a?b=c"})"));
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(*url, "https://example.org/a?b=c");

  auto file = parse_open_url_args(Json::parse(R"({"url":"file:///etc/passwd"})"));
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error(),
            "Not allowed to open URL: file:///etc/passwd (only http, https, mailto and tel "
            "links are opened)");
  auto missing = parse_open_url_args(Json::object());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "command shell:open_url missing required key url");
}

TEST(Bridge, OpenDialogReplyShape) {
  // Without a path the reply is null whatever `multiple` says; a single path comes back bare or as
  // a list of one.
  EXPECT_EQ(open_dialog_reply({}, false), Json(nullptr));
  EXPECT_EQ(open_dialog_reply({}, true), Json(nullptr));
  EXPECT_EQ(open_dialog_reply({"/a"}, false), Json("/a"));
  EXPECT_EQ(open_dialog_reply({"/a"}, true), Json::parse(R"(["/a"])"));
}

TEST(Bridge, ScriptedDialogRepliesAreTakenInOrder) {
  testing::TestFolder folder;
  auto file = folder.path() / std::string(kScriptedDialogFile);
  EXPECT_EQ(take_scripted_dialog_reply(file), std::nullopt);

  // The temporary stream closes at the end of the statement, so the list is written out before it
  // is read.
  std::ofstream(file) << R"(["/a", null, ["/b", "/c"]])";
  auto first = take_scripted_dialog_reply(file);
  ASSERT_TRUE(first && first->ok());
  EXPECT_EQ(first->value(), Json("/a"));
  auto second = take_scripted_dialog_reply(file);
  ASSERT_TRUE(second && second->ok());
  // This null is the second reply itself, as from a cancelled dialog, and not the nullopt that
  // stands for a missing file.
  EXPECT_EQ(second->value(), Json(nullptr));
  auto third = take_scripted_dialog_reply(file);
  ASSERT_TRUE(third && third->ok());
  EXPECT_EQ(third->value(), Json::parse(R"(["/b","/c"])"));
  EXPECT_FALSE(std::filesystem::exists(file));

  std::ofstream(file) << "{broken";
  auto broken = take_scripted_dialog_reply(file);
  ASSERT_TRUE(broken);
  EXPECT_FALSE(broken->ok());
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace veltrane::shell
