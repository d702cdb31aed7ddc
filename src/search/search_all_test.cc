/*
 * Drives the search in three ways: search_all called directly on temporary trees, the
 * search_all_start command with its events taken from a StreamHub, and the built program run with
 * --invoke. The direct tests hold what the sink received against the summary that search_all
 * returns once its readers have ended. The sink runs on those reader threads, so what it collects
 * is kept under a mutex or in atomics. The last test gives content hashes to replace_in_files and
 * checks both the outcomes and the bytes on disk.
 */
#include "search/search_all.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/program_for_tests.h"
#include "base/test_folder.h"
#include "commands/command_table.h"
#include "search/replace_files.h"
#include "search/search_commands.h"
#include "streams/stream_hub.h"
#include "workspace/folder_listing.h"
#include "workspace/project_search.h"

namespace veltrane {
namespace {

using testing::repeat;
using testing::TestFolder;

// `counts` is gathered by the sink and `summary` comes from the return value, so a test can hold
// one against the other.
struct Found {
  std::map<std::string, std::size_t> counts;  // relative path -> matches
  SearchAllSummary summary;
};

// Runs one search with two readers, whatever the machine has, and with no open documents.
Found search(const TestFolder& dir, MatchOptions options, const PathGlobs& globs = {},
             std::size_t listed_limit = kSearchAllListedLimit) {
  auto matcher = TextMatcher::compile(options);
  EXPECT_TRUE(matcher.ok()) << matcher.error();
  // The request wants a canonical root, and the paths handed to the sink begin with it; the prefix
  // check and the substr below rely on that.
  std::string root = std::filesystem::canonical(dir.path()).string();
  SearchAllRequest request{root, *matcher, globs, listed_limit, 2, {}};
  Found found;
  std::mutex mutex;
  std::atomic<bool> cancelled{false};
  auto summary = search_all(
      request,
      [&](FileMatches&& file) {
        // Both readers may be in the sink at once, and inserting into a map from two threads is a
        // data race.
        std::lock_guard lock(mutex);
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        EXPECT_EQ(file.path.rfind(root + kPathSeparator, 0), 0u);
        // Relative paths with "/" on every system.
        std::string relative = file.path.substr(root.size() + 1);
        std::replace(relative.begin(), relative.end(), kPathSeparator, '/');
        // Adding rather than assigning makes a file that is handed over twice show up as a doubled
        // count.
        found.counts[relative] += file.count;
        return true;
      },
      nullptr, cancelled);
  EXPECT_TRUE(summary.ok());
  if (summary.ok()) found.summary = *summary;
  return found;
}

TEST(SearchAll, ReadsTheWholeTreeWithTheCappedSearchsSkipRules) {
  TestFolder dir;
  // Past every cap of the capped search: 1,200 files, a match 12 levels down, 300 matches in one
  // file.
  for (int i = 0; i < 1200; ++i) dir.write("many/f" + std::to_string(i) + ".txt", "nothing\n");
  // Overwrites the last file of the loop, so "many" still holds 1,200 files and only this one
  // matches.
  dir.write("many/f1199.txt", "target here\n");
  dir.write("a/b/c/d/e/f/g/h/i/j/k/deep.txt", "the Target\n");
  dir.write("lots.txt", repeat("target\n", 300));
  dir.write("node_modules/x.txt", "target\n");
  dir.write("sub/.git/y.txt", "target\n");
  dir.write("latin1.txt", "target \xE9t\xE9\n");            // not UTF-8: skipped
  // The explicit length keeps the zero byte and the 0xFF after it. Without it the string would end
  // at "target", which is valid text and would match.
  dir.write("binary.bin", std::string("target\0\xFF", 8));  // not UTF-8: skipped
  dir.write("crlf.txt", "one\r\nTARGET\r\n");
#ifndef _WIN32
  // A symbolic link needs a privilege or developer mode on Windows.
  std::filesystem::create_symlink(dir.path() / "lots.txt", dir.path() / "link.txt");
#endif

  Found found = search(dir, MatchOptions{"target", false, false, false, {}});
  std::map<std::string, std::size_t> expected = {{"many/f1199.txt", 1},
                                                 {"a/b/c/d/e/f/g/h/i/j/k/deep.txt", 1},
                                                 {"lots.txt", 300},
                                                 {"crlf.txt", 1}};
  EXPECT_EQ(found.counts, expected);
  // 1 + 1 + 300 + 1 matches. The 1,203 files searched are the 1,200 in "many" plus deep.txt,
  // lots.txt and crlf.txt; the two that are not UTF-8 are counted apart, and the ignored folders
  // and the link not at all.
  EXPECT_EQ(found.summary.matches, 303u);
  EXPECT_EQ(found.summary.matched_files, 4u);
  EXPECT_EQ(found.summary.not_text, 2u);
  EXPECT_EQ(found.summary.files, 1203u);
  EXPECT_FALSE(found.summary.cancelled);

  // Globs narrow it; the capped search's extent says it stopped early on this tree.
  Found only_deep =
      search(dir, MatchOptions{"target", false, false, false, {}}, PathGlobs("a/**", "k/x"));
  // "k/x" contains a "/", so it is matched from the project folder and does not touch the "k"
  // eleven levels down; deep.txt stays in.
  EXPECT_EQ(only_deep.counts.size(), 1u);
  auto extent = search_project_extent(dir.str());
  ASSERT_TRUE(extent.ok());
  EXPECT_EQ(extent->files, kSearchFileLimit);
  EXPECT_TRUE(extent->more);
}

TEST(SearchAll, ListsMatchesUpToTheLimitAndCountsAll) {
  TestFolder dir;
  // Six files of ten matches make 60, and the limit of 25 falls inside a file, so one list has to
  // be cut short. Taken one by one, the files would list 10, 10, 5, 0, 0 and 0.
  for (int i = 0; i < 6; ++i) dir.write("f" + std::to_string(i), repeat("x\n", 10));
  auto matcher = TextMatcher::compile(MatchOptions{"x", true, false, false, {}});
  ASSERT_TRUE(matcher.ok());
  SearchAllRequest request{
      std::filesystem::canonical(dir.path()).string(), *matcher, {}, 25, 2, {}};
  std::atomic<std::size_t> listed{0}, counted{0};
  std::atomic<bool> cancelled{false};
  auto summary = search_all(
      request,
      [&](FileMatches&& file) {
        listed += file.matches.size();
        counted += file.count;
        return true;
      },
      nullptr, cancelled);
  ASSERT_TRUE(summary.ok());
  // Which file is cut depends on how the two readers interleave, but the sums do not.
  EXPECT_EQ(listed.load(), 25u);
  EXPECT_EQ(counted.load(), 60u);
  // The shared counter can run past the limit, for example 20 + 10 = 30, before a list is trimmed;
  // the summary caps it at 25.
  EXPECT_EQ(summary->listed, 25u);
  // The capped search reads all six: it did not stop early.
  auto extent = search_project_extent(dir.str());
  ASSERT_TRUE(extent.ok());
  EXPECT_EQ(extent->files, 6u);
  EXPECT_FALSE(extent->more);
}

TEST(SearchAll, StopsWhenCancelledOrWhenTheSinkRefuses) {
  TestFolder dir;
  for (int i = 0; i < 3000; ++i)
    dir.write("d" + std::to_string(i % 30) + "/f" + std::to_string(i), "hit\n");
  auto matcher = TextMatcher::compile(MatchOptions{"hit", false, false, false, {}});
  ASSERT_TRUE(matcher.ok());
  SearchAllRequest request{
      std::filesystem::canonical(dir.path()).string(), *matcher, {}, 100000, 2, {}};
  // The sink refuses the tenth file: the search ends soon after.
  std::atomic<std::size_t> files{0};
  // search_all only reads this flag and keeps a stop flag of its own, so the refusal leaves it
  // false and the second run can use it again.
  std::atomic<bool> cancelled{false};
  auto refused = search_all(
      request, [&](FileMatches&&) { return ++files < 10; }, nullptr, cancelled);
  ASSERT_TRUE(refused.ok());
  // A refusal by the sink is a successful result marked as cancelled, not an error.
  EXPECT_TRUE(refused->cancelled);
  // The other reader may hand over a few more files before it sees the stop, hence a bound looser
  // than ten.
  EXPECT_LT(files.load(), 20u);
  // Cancelled from another thread while it runs: it ends before reading everything.
  files = 0;
  // The walk watches the flag, not the readers. It can be only about 128 queued files ahead of
  // them, so at the fifth file most of the 3,000 are still to come.
  auto cancelled_run = search_all(
      request,
      [&](FileMatches&&) {
        // The atomic increment gives the value 5 to one call only, so a single thread is started.
        // Joining it at once means the flag is set before the sink returns.
        if (++files == 5) std::thread([&] { cancelled.store(true); }).join();
        return true;
      },
      nullptr, cancelled);
  ASSERT_TRUE(cancelled_run.ok());
  EXPECT_TRUE(cancelled_run->cancelled);
  EXPECT_LT(files.load(), 3000u);
}

// The whole path of a stream: start command, events through the hub, end.
TEST(SearchAll, StreamsFileEventsThenTheSummary) {
  TestFolder dir;
  dir.write("a.txt", "alpha\nbeta alpha\n");
  dir.write("b/c.txt", repeat("alpha ", 1200));
  CommandTable table;
  register_search_commands(table);
  AppContext context;
  context.streams = std::make_shared<StreamHub>();
  const CommandSpec* start = table.find("search_all_start");
  ASSERT_NE(start, nullptr);
  // a.txt is open and edited: its text in the editor is searched, not the file's.
  Json documents = {{join_path(std::filesystem::canonical(dir.path()).string(), "a.txt"),
                     "alpha\nbeta alpha\nalpha typed\n"}};
  // The walk looks open documents up by the exact path it builds, so the key above is made from
  // the canonical folder with join_path. The map itself travels as a string of JSON.
  Json args = {{"root", dir.str()},
               {"query", "ALPHA"},
               {"matchCase", false},
               {"wholeWord", true},
               {"regex", false},
               {"replace", "omega"},
               {"documents", documents.dump()}};
  auto decoded = decode_args(*start, args);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  // The handler returns the stream's id; matches and the end arrive later through the hub.
  auto id = start->handler(*decoded, context);
  ASSERT_TRUE(id.ok()) << id.error();
  std::map<std::string, std::size_t> counts, listed;
  Json done;
  bool ended = false;
  while (!ended) {
    for (auto& delivery : context.streams->take(1 << 20)) {
      for (auto& text : delivery.events) {
        Json event = Json::parse(text);
        if (event["kind"] == "file") {
          std::string name = testing::utf8_string(testing::utf8_path(event["path"]).filename());
          // Summed over events, so the check does not depend on a file's matches arriving in one
          // piece.
          counts[name] += event["count"].get<std::size_t>();
          listed[name] += event["matches"].size();
          EXPECT_EQ(event["matches"][0]["replacement"], "omega");
        } else if (event["kind"] == "done") {
          done = event;
        }
      }
      // Looked at after the delivery's events, so those that come together with the end are still
      // counted.
      if (delivery.ended) {
        EXPECT_FALSE(delivery.error.has_value()) << *delivery.error;
        ended = true;
      }
    }
    // The readers may have produced nothing yet; the pause keeps this loop from spinning while
    // they work.
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The file on disk holds "alpha" twice and the edited text three times, so 3 proves that the
  // document was searched.
  EXPECT_EQ(counts, (std::map<std::string, std::size_t>{{"a.txt", 3}, {"c.txt", 1200}}));
  EXPECT_EQ(listed, counts);
  EXPECT_EQ(done["matches"], 1203);
  EXPECT_EQ(done["files"], 2);

  // A bad expression fails the command itself, with the reason.
  Json bad = {{"root", dir.str()},
              {"query", "(x"},
              {"matchCase", false},
              {"wholeWord", false},
              {"regex", true}};
  auto refused = start->handler(*decode_args(*start, bad), context);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("Invalid regular expression: missing closing parenthesis", 0),
            0u);
}

TEST(SearchAll, RunsHeadlessThroughInvoke) {
  TestFolder dir;
  dir.write("src/a.cc", "int fooBar = 1;\nfooBar++;\n");
  dir.write("b.txt", "FOOBAR\n");
  // b.txt is kept out by the include glob, so it is not even counted as read; its "FOOBAR" would
  // not match with case counted either.
  std::string args = Json{{"root", dir.str()},  {"query", "foo\\w+"}, {"matchCase", true},
                          {"wholeWord", false}, {"regex", true},      {"include", "*.cc"}}
                         .dump();
#ifdef _WIN32
  // No sh or setsid here: the arguments come on standard input, whose end then says nothing
  // about the stream.
  ChildSpec spec;
  spec.program = VELTRANE_EXECUTABLE;
  spec.arguments = {"--invoke", "search_all_start", "-"};
  spec.input_file = dir.write("args.json", args);
  auto run = run_child(spec);
  ASSERT_TRUE(run.ok()) << run.error();
  std::istringstream out(run->stdout_bytes);
#else
  // The pipe from sleep keeps standard input open: the program ends when the stream does.
  std::string script = dir.write(
      "follow.sh", "sleep 60 | (\"$1\" --invoke search_all_start \"$3\" >\"$2/out\"; kill 0)\n");
  // setsid gives the script a process group of its own, so its "kill 0" ends the sleep and the
  // shell but not this test. Without the kill, the pipeline would last the full minute. Single
  // quotes keep the backslashes of the expression as they are.
  std::string command = "setsid --wait sh " + script + " " + VELTRANE_EXECUTABLE + " " + dir.str() +
                        " '" + args + "' 2>/dev/null";
  // The script kills its own shell, so the status says nothing about the search; the output file
  // is checked instead.
  int status = std::system(command.c_str());
  (void)status;
  std::istringstream out(testing::read_bytes(dir.path() / "out"));
#endif
  std::vector<Json> events;
  for (std::string line; std::getline(out, line);) events.push_back(Json::parse(line));
  ASSERT_EQ(events.size(), 3u);  // the id, one file, the summary
  EXPECT_EQ(events[1]["count"], 2);
  // The second match comes from "fooBar++;", where \w+ stops before the plus signs.
  EXPECT_EQ(events[1]["matches"][1]["text"], "fooBar");
  EXPECT_EQ(events[2]["kind"], "done");
  EXPECT_EQ(events[2]["files"], 1);

  // A bad expression ends the program with code 1 and its reason on standard error.
  auto refused = testing::run_program({"--invoke", "search_all_start",
                                       Json{{"root", dir.str()},
                                            {"query", "["},
                                            {"matchCase", false},
                                            {"wholeWord", false},
                                            {"regex", true}}
                                           .dump()});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err.rfind("Invalid regular expression: missing terminating ]", 0), 0u)
      << refused.err;
}

TEST(ReplaceInFiles, WritesOnlyFilesUnchangedSinceTheSearch) {
  TestFolder dir;
  std::string a = dir.write("a.txt", "one two one\n");
  std::string b = dir.write("b.txt", "one\n");
  std::string c = dir.write("c.txt", "one\n");
  // The edits of a.txt are out of order on purpose. Offsets refer to the old content, so 8 still
  // means the second "one" although "ОДИН" puts 8 bytes in the place of 3.
  std::vector<FileReplace> files = {
      {a, content_hash("one two one\n"), {{8, 3, "1"}, {0, 3, "ОДИН"}}},
      {b, content_hash("one\n"), {{0, 3, "uno"}}},
      {c, content_hash("one\n"), {{0, 3, "eins"}}},
      {dir.str("gone.txt"), content_hash(""), {{0, 1, "x"}}},
  };
  dir.write("b.txt", "one, changed\n");  // after the search
  auto outcomes = replace_in_files(files);
  ASSERT_EQ(outcomes.size(), 4u);
  EXPECT_EQ(outcomes[0].replaced, 2u);
  EXPECT_FALSE(outcomes[0].note.has_value());
  EXPECT_EQ(outcomes[1].replaced, 0u);
  EXPECT_EQ(outcomes[1].note, kChangedSinceSearch);
  // The refusal of b.txt before it does not keep c.txt from being written.
  EXPECT_EQ(outcomes[2].replaced, 1u);
  EXPECT_EQ(outcomes[2].hash, content_hash("eins\n"));
  // The missing file fails at the read, before its hash is compared.
  EXPECT_TRUE(outcomes[3].note.has_value());
  EXPECT_EQ(testing::read_bytes(a), "ОДИН two 1\n");
  EXPECT_EQ(testing::read_bytes(b), "one, changed\n");
  EXPECT_EQ(testing::read_bytes(c), "eins\n");

  // Edits that overlap write nothing; the page's form is checked.
  std::vector<FileReplace> overlapping = {{c, content_hash("eins\n"), {{0, 3, "x"}, {2, 2, "y"}}}};
  // The hash fits this time, so the overlap is what refuses: the first edit ends at byte 3 and the
  // second begins at 2.
  EXPECT_TRUE(replace_in_files(overlapping)[0].note.has_value());
  EXPECT_EQ(testing::read_bytes(c), "eins\n");
  EXPECT_FALSE(parse_file_replaces("{}").ok());
  // The parser asks only that the hash is a string; whether it fits is decided when the file is
  // read.
  auto parsed = parse_file_replaces(
      R"([{"path":"/x","hash":"00","edits":[{"offset":1,"bytes":2,"replacement":"z"}]}])");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ((*parsed)[0].edits[0].bytes, 2u);
}

}  // namespace
}  // namespace veltrane
