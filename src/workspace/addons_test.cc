/*
 * Checks the add-on listing against real files that the tests lay out in a temporary folder. The
 * plugin tests write descriptions through one helper, call the listing and compare the ids that
 * come back, since a rejected file shows up only as a missing id and not as an error. A folder
 * listing has no fixed order, so the tests either sort the part that came from one folder or list
 * the folder themselves and expect the same order. The parser and the edition are tested on values
 * built in the test.
 */
#include "workspace/addons.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/test_folder.h"

namespace veltrane {
namespace {

using testing::repeat;
using testing::TestFolder;

// Builds the object form of a description. The defaults are all within the limits, so a case that
// changes one argument is accepted or left out because of that member alone.
std::string plugin_json(const std::string& id, const std::string& name = "Name",
                        const std::string& description = "About",
                        const std::string& insert_text = "text") {
  Json json = Json::object();
  json["id"] = id;
  json["name"] = name;
  json["description"] = description;
  json["language"] = "rust";
  json["insert_text"] = insert_text;
  return json.dump();
}

// Keeps the order of the plugins, which some tests compare as well as the ids.
std::vector<std::string> ids(const std::vector<InstalledPlugin>& plugins) {
  std::vector<std::string> result;
  for (const auto& plugin : plugins) result.push_back(plugin.id);
  return result;
}

// Names of the folder's entries in the order the system lists them.
std::vector<std::string> listing_order(const std::filesystem::path& folder) {
  // The order of a directory_iterator is unspecified, so a test that depends on which entries come
  // first must ask for it here. It counts on a second listing of the unchanged folder giving the
  // same order.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(EditionInfo, FollowsTheResourcesFolder) {
  EXPECT_EQ(to_json(edition_info(std::nullopt)).dump(),
            R"({"edition":"standalone","resources_loaded":false})");
  // The path is only named and not created by the test: having a value is what makes the edition
  // "installed".
  EXPECT_EQ(to_json(edition_info(std::filesystem::path("/opt/app/resources"))).dump(),
            R"({"edition":"installed","resources_loaded":true})");
}

TEST(ParsePluginDescription, AcceptsTheObjectAndArrayForms) {
  struct Case {
    std::string text;
    bool valid;
  };
  // The object form takes its members in any order and ignores unknown ones such as "author", but
  // a missing, null or repeated member rejects the whole text. The array form needs exactly five
  // strings. After the value only white space may follow, so "x", a second object or a trailing
  // comma is refused. The 30000 nested brackets make about 60000 bytes, below the 65536 of
  // kPluginFileLimit, so it is the depth that rejects them; 200 levels still pass.
  const Case cases[] = {
      {R"({"id":"a","name":"n","description":"d","language":"l","insert_text":"t"})", true},
      {R"({"insert_text":"t","language":"l","description":"d","name":"n","id":"a"})", true},
      {R"( {"id":"a","name":"n","description":"d","language":"l","insert_text":"t",
           "author":{"x":[1,2]}} )"
       "\n\t\r ",
       true},
      {R"(["a","n","d","l","t"])", true},
      {R"(["a","n","d","l"])", false},
      {R"(["a","n","d","l","t","x"])", false},
      {R"(["a","n","d","l",5])", false},
      {R"({"id":"a","name":"n","description":"d","insert_text":"t"})", false},
      {R"({"id":"a","name":"n","description":"d","language":null,"insert_text":"t"})", false},
      {R"({"id":"a","name":"n","description":"d","language":"l","insert_text":"t","id":"b"})",
       false},
      {R"({"id":"a","name":"n","description":"d","language":"l","insert_text":"t"} x)", false},
      {R"({"id":"a","name":"n","description":"d","language":"l","insert_text":"t"}{})", false},
      {R"({"id":"a","name":"n","description":"d","language":"l","insert_text":"t",})", false},
      {R"("a")", false},
      {"", false},
      // Nesting deeper than any JSON from outside may have, within the add-on file size.
      {R"({"author":)" + std::string(30000, '[') + std::string(30000, ']') +
           R"(,"id":"a","name":"n","description":"d","language":"l","insert_text":"t"})",
       false},
      {R"({"author":)" + std::string(200, '[') + std::string(200, ']') +
           R"(,"id":"a","name":"n","description":"d","language":"l","insert_text":"t"})",
       true},
  };
  for (const auto& c : cases) {
    auto plugin = parse_plugin_description(c.text);
    EXPECT_EQ(plugin.has_value(), c.valid) << c.text;
  }
  // An array has no names, so position decides: id, name, description, language, insert_text. The
  // dump shows that "l" and "t" land in the right members.
  auto from_array = parse_plugin_description(R"(["a","n","d","l","t"])");
  ASSERT_TRUE(from_array);
  EXPECT_EQ(to_json(*from_array).dump(),
            R"({"id":"a","name":"n","description":"d","language":"l","insert_text":"t"})");
}

TEST(ListInstalledPlugins, ReadsTheThreeFoldersWithTheirLimits) {
  TestFolder dir;
  const auto resources = dir.path() / "resources";
  const auto data = dir.path() / "data";
  // Five files of this folder are expected back: fmt, extra, the 64-byte id, the empty name and
  // the 500-byte description. The extension must be exactly ".json" in lower case, and a file
  // called just ".json" has no extension. An empty id is refused while an empty name is allowed.
  dir.write("resources/plugins/fmt.json", plugin_json("fmt", "From plugins"));
  dir.write("resources/plugins/upper.JSON", plugin_json("upper"));
  dir.write("resources/plugins/.json", plugin_json("dotfile"));
  dir.write("resources/plugins/snippet.extra.json", plugin_json("extra"));
  dir.write("resources/plugins/no-ext", plugin_json("no-ext"));
  dir.write("resources/plugins/id65.json", plugin_json(repeat("i", 65)));
  dir.write("resources/plugins/id64.json", plugin_json(repeat("i", 64)));
  dir.write("resources/plugins/empty-id.json", plugin_json(""));
  dir.write("resources/plugins/empty-name.json", plugin_json("empty-name", ""));
  dir.write("resources/plugins/name101.json", plugin_json("name101", repeat("n", 101)));
  dir.write("resources/plugins/desc500.json", plugin_json("desc500", "n", repeat("d", 500)));
  // One byte over the limit leaves the plugin out; its description is not shortened to fit.
  dir.write("resources/plugins/desc501.json", plugin_json("desc501", "n", repeat("d", 501)));
  // Limits count bytes, not characters: "я" takes two bytes in UTF-8, so 10000 of them make
  // exactly 20000. The next file adds one "x" and is left out.
  dir.write("resources/extensions/text20000.json",
            plugin_json("text20000", "n", "d", repeat("я", 10000)));
  dir.write("resources/extensions/text20001.json",
            plugin_json("text20001", "n", "d", repeat("я", 10000) + "x"));
  std::string padded = plugin_json("size65536");
  // White space after the object is valid, so the padding changes the file size and nothing else:
  // 65536 bytes are read, 65537 are not.
  dir.write("resources/extensions/size65536.json", padded + repeat(" ", 65536 - padded.size()));
  padded = plugin_json("size65537");
  dir.write("resources/extensions/size65537.json", padded + repeat(" ", 65537 - padded.size()));
  // The byte CF followed by a quote is not valid UTF-8. The file is left out whole instead of
  // having the byte replaced.
  dir.write("resources/extensions/cp1251.json",
            "{\"id\":\"cp1251\",\"name\":\"\xcf\",\"description\":\"\",\"language\":\"\","
            "\"insert_text\":\"\"}");
  // A folder is not read as a description even when its name ends in ".json".
  dir.make_folder("resources/extensions/folder.json");
  dir.write("elsewhere/linked.json", plugin_json("linked"));
#ifdef _WIN32
  // A symbolic link needs a privilege or developer mode on Windows: a copy stands in for it.
  dir.write("resources/extensions/linked.json", plugin_json("linked"));
#else
  // A link to a regular file counts as that file, even when the target lies outside the resources
  // folder.
  std::filesystem::create_symlink(dir.path() / "elsewhere/linked.json",
                                  resources / "extensions/linked.json");
#endif
  // Same id as the file in "plugins". That folder is read earlier, so this one must lose.
  dir.write("data/extensions/fmt.json", plugin_json("fmt", "From data"));
  dir.write("data/extensions/user.json", plugin_json("user"));

  auto plugins = list_installed_plugins(resources, data);
  std::vector<std::string> found = ids(plugins);
  // Five from "plugins", three from "extensions" and one from the data folder. The checks below
  // index up to found[8], so a wrong count has to end the test here.
  ASSERT_EQ(found.size(), 9u) << ::testing::PrintToString(found);
  // Folders in their order; within a folder the order is the listing's.
  auto sorted = [&](std::size_t from, std::size_t to) {
    std::vector<std::string> part(found.begin() + from, found.begin() + to);
    std::sort(part.begin(), part.end());
    return part;
  };
  EXPECT_EQ(sorted(0, 5),
            (std::vector<std::string>{"desc500", "empty-name", "extra", "fmt", repeat("i", 64)}));
  EXPECT_EQ(sorted(5, 8), (std::vector<std::string>{"linked", "size65536", "text20000"}));
  EXPECT_EQ(found[8], "user");
  for (const auto& plugin : plugins) {
    if (plugin.id == "fmt") {
      EXPECT_EQ(plugin.name, "From plugins");
    }
  }

  EXPECT_TRUE(list_installed_plugins(std::nullopt, data).empty())
      << "a standalone copy does not look at the data folder either";
  // An empty path stands for an unknown data folder: only "user" disappears, 9 - 1 = 8.
  EXPECT_EQ(ids(list_installed_plugins(resources, {})).size(), 8u);
}

TEST(ListInstalledPlugins, LooksAtTheFirst100EntriesOfEachFolder) {
  TestFolder dir;
  for (int i = 0; i < 140; ++i) {
    dir.write("plugins/p" + std::to_string(i) + ".json", plugin_json("p" + std::to_string(i)));
  }
  // Folders use up places among the first 100 entries although they give no plugin. If four of
  // them are listed early, 96 plugins are expected and not 100.
  for (int i = 0; i < 10; ++i) dir.make_folder("plugins/sub" + std::to_string(i));
  std::vector<std::string> expected;
  std::vector<std::string> order = listing_order(dir.path() / "plugins");
  for (std::size_t i = 0; i < 100; ++i) {
    // Files start with "p" and folders with "s". Cutting the five characters of ".json" turns
    // "p17.json" into the id "p17".
    if (order[i].rfind("p", 0) == 0) expected.push_back(order[i].substr(0, order[i].size() - 5));
  }
  EXPECT_EQ(ids(list_installed_plugins(dir.path(), {})), expected);
}

TEST(ListInstalledTemplates, ReadsTheThreeKindsInOrder) {
  TestFolder dir;
  dir.write("templates/python/main.py", "print('hi')\n");
  dir.make_folder("templates/python/package");
  dir.write("templates/python/big.py", repeat("x", 128001));
  dir.write("templates/python/cp1251.py", "# \xcf\xf0\xe8\xe2\xe5\xf2\n");
  dir.write("templates/rust/lib.rs", repeat("y", 128000));
  dir.write("templates/react-ts/App.tsx", "export {}\n");
  // Expected in all: one python, one rust and the react-ts files. The subfolder, the file one byte
  // over 128000, the text that is not UTF-8, the unlisted kind "go" and the file directly under
  // "templates" add nothing.
  std::vector<std::string> expected_react = {"react-ts:App.tsx"};
#ifndef _WIN32
  // A name that is not UTF-8 (Windows names are UTF-16: every name there is Unicode).
  dir.write("templates/react-ts/bad\xff.tsx", "");
  // A bad byte in a name becomes U+FFFD and the template stays, whereas a bad byte in the content,
  // as in cp1251.py, drops the file.
  expected_react.push_back("react-ts:bad\xef\xbf\xbd.tsx");
#endif
  dir.write("templates/go/main.go", "package main\n");
  dir.write("templates/main.py", "not a kind folder\n");

  auto items = list_installed_templates(dir.path());
  Json json = to_json(items);
  ASSERT_EQ(json.size(), 2 + expected_react.size()) << json.dump();
  EXPECT_EQ(
      json[0].dump(),
      R"({"id":"python:main.py","name":"main.py","language":"python","content":"print('hi')\n"})");
  EXPECT_EQ(json[1]["id"], "rust:lib.rs");
  EXPECT_EQ(items[1].content.size(), 128000u);
  std::vector<std::string> react;
  for (std::size_t i = 2; i < json.size(); ++i) react.push_back(json[i]["id"]);
  // Sorting by bytes puts "App.tsx" before "bad", as capitals come before small letters;
  // expected_react is written in that order.
  std::sort(react.begin(), react.end());
  EXPECT_EQ(react, expected_react);
  EXPECT_EQ(json.back()["language"], "react-ts");

  EXPECT_TRUE(list_installed_templates(std::nullopt).empty());
}

TEST(ListInstalledTemplates, LooksAtTheFirst30EntriesOfAKind) {
  TestFolder dir;
  for (int i = 0; i < 40; ++i)
    dir.write("templates/rust/t" + std::to_string(i) + ".rs", "fn x() {}");
  std::vector<std::string> expected;
  std::vector<std::string> order = listing_order(dir.path() / "templates/rust");
  // The id is the kind, a colon and the file name with its extension, so the listing order alone
  // gives the expected ids.
  for (std::size_t i = 0; i < 30; ++i) expected.push_back("rust:" + order[i]);
  std::vector<std::string> found;
  for (const auto& item : list_installed_templates(dir.path())) found.push_back(item.id);
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace veltrane
