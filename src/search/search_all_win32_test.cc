// Search all on Windows paths: the root as a person may type it, globs over paths whose names
// are separated by "\", and files deeper than MAX_PATH, found and then replaced in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/test_folder.h"
#include "base/wide_text.h"
#include "commands/command_table.h"
#include "search/replace_files.h"
#include "search/search_all.h"
#include "search/search_commands.h"
#include "streams/stream_hub.h"
#include "workspace/project_root.h"

namespace veltrane {
namespace {

using testing::TestFolder;

// The files search_all_start sends for `args`, by path, with their hashes.
std::map<std::string, std::string> streamed_files(const Json& args) {
  CommandTable table;
  register_search_commands(table);
  AppContext context;
  context.streams = std::make_shared<StreamHub>();
  const CommandSpec* start = table.find("search_all_start");
  std::map<std::string, std::string> files;
  auto decoded = decode_args(*start, args);
  EXPECT_TRUE(decoded.ok()) << decoded.error();
  if (!decoded) return files;
  auto id = start->handler(*decoded, context);
  EXPECT_TRUE(id.ok()) << id.error();
  if (!id) return files;
  for (bool ended = false; !ended;) {
    for (auto& delivery : context.streams->take(1 << 20)) {
      for (auto& text : delivery.events) {
        Json event = Json::parse(text);
        if (event["kind"] == "file") files[event["path"]] = event["hash"];
      }
      if (delivery.ended) {
        EXPECT_FALSE(delivery.error.has_value()) << *delivery.error;
        ended = true;
      }
    }
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return files;
}

TEST(SearchAll, TakesWindowsPaths) {
  TestFolder dir;
  std::string deep = "deep";
  for (int i = 0; i < 12; ++i) deep += "\\a-folder-name-long-enough-" + std::to_string(i);
  std::string far = dir.str(deep + "\\far.cc");
  ASSERT_GT(far.size(), 300u);
  std::filesystem::create_directories(to_wide_path(dir.str(deep)));
  std::ofstream(std::filesystem::path(to_wide_path(far)), std::ios::binary) << "needle\n";
  dir.write("src/app/main.cc", "needle\n");
  dir.write("src/gen/out.cc", "needle\n");
  dir.write("Notes.txt", "needle\n");

  auto root = check_project_root(dir.str());
  ASSERT_TRUE(root.ok()) << root.error();
  std::string forward = dir.str();
  std::replace(forward.begin(), forward.end(), '\\', '/');
  std::string upper = dir.str();
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  struct Case {
    std::string root;  // as the page sends it
    std::string include, exclude;
    std::vector<std::string> found;  // from the project folder, with the system's separators
  };
  const Case cases[] = {
      {dir.str(),
       "",
       "",
       {deep + "\\far.cc", "Notes.txt", "src\\app\\main.cc", "src\\gen\\out.cc"}},
      // Globs take "/" between names whatever the separator in the paths.
      {forward, "src/**/*.cc", "src/gen", {"src\\app\\main.cc"}},
      {dir.str(), "deep/**/far.cc", "", {deep + "\\far.cc"}},
      // Another spelling of the root: paths come back as the names are on disk.
      {upper, "", "deep,src", {"Notes.txt"}},
  };
  for (const Case& c : cases) {
    Json args = {{"root", c.root},       {"query", "needle"},  {"matchCase", true},
                 {"wholeWord", false},   {"regex", false},     {"include", c.include},
                 {"exclude", c.exclude}, {"replace", "thread"}};
    std::vector<std::string> expected;
    for (const std::string& relative : c.found) expected.push_back(*root + "\\" + relative);
    std::vector<std::string> paths;
    for (const auto& [path, hash] : streamed_files(args)) paths.push_back(path);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected) << c.root << " " << c.include << " / " << c.exclude;
  }

  // Replacing in the deep file found by the search.
  std::string far_path = *root + "\\" + deep + "\\far.cc";
  auto files = streamed_files({{"root", *root},
                               {"query", "needle"},
                               {"matchCase", true},
                               {"wholeWord", false},
                               {"regex", false},
                               {"include", "far.cc"}});
  ASSERT_EQ(files.count(far_path), 1u);
  auto outcomes = replace_in_files({{far_path, files[far_path], {{0, 6, "thread"}}}});
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].replaced, 1u) << outcomes[0].note.value_or("");
  std::ifstream read(std::filesystem::path(to_wide_path(far)), std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "thread\n");
}

}  // namespace
}  // namespace veltrane
