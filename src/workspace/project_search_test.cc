/*
 * Runs the project search over real temporary folders and compares the hits as short strings.
 * Between them the tests pin the order of the argument checks, case folding, line splitting,
 * previews, the skip rules and the limits on hits, file size, depth and file count. Where the
 * listing order is up to the system, hits are sorted before comparing or the order is read from
 * the disk first.
 */
#include "workspace/project_search.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/canonical_path.h"
#include "base/test_folder.h"
#include "workspace/folder_listing.h"

namespace veltrane {
namespace {

using testing::repeat;
using testing::TestFolder;

std::string canonical(const TestFolder& dir) { return *canonical_path(dir.str()); }

// Hits as "relative/path:line:preview", in reply order.
std::vector<std::string> found(const TestFolder& dir, const std::string& query) {
  auto hits = search_project(dir.str(), query);
  EXPECT_TRUE(hits.ok()) << hits.error();
  std::vector<std::string> result;
  if (!hits.ok()) return result;
  // Joining an empty name leaves the root with its trailing separator, so cutting root.size()
  // bytes yields a clean relative path.
  std::string root = join_path(canonical(dir), "");
  for (const auto& hit : *hits) {
    // Searching backwards from position 0 can match only there, which makes this a prefix test.
    EXPECT_EQ(hit.path.rfind(root, 0), 0u) << hit.path;
    std::string relative = hit.path.substr(root.size());
    std::replace(relative.begin(), relative.end(), kPathSeparator, '/');
    result.push_back(relative + ":" + std::to_string(hit.line) + ":" + hit.preview);
  }
  return result;
}

TEST(SearchProject, QueryIsCheckedBeforeTheRoot) {
  TestFolder dir;
  // The second line is 150 characters but 300 bytes, so finding it shows that the query limit
  // counts characters.
  dir.write("a.txt", repeat("q", 150) + "\n" + repeat("я", 150) + "\n");
  struct Case {
    std::string root;
    std::string query;
    std::string reply;  // JSON, or the error text
  };
  // Blank queries give an empty list even for a missing root, as the root is not looked at yet.
  // 149 letters and two spaces make 151 characters, which is too long although trimming would
  // bring it under the limit.
  const Case cases[] = {
      {dir.str("missing"), "   ", "[]"},
      {dir.str("missing"), "", "[]"},
      {dir.str("missing"), "\t\u3000\n", "[]"},
      {dir.str(), repeat("q", 150), "1"},
      {dir.str(), repeat("Я", 150), "1"},
      {dir.str(), repeat("q", 151), "Search query too long"},
      {dir.str(), repeat("q", 149) + "  ", "Search query too long"},
      {dir.str("missing"), repeat("q", 151), "Search query too long"},
      {dir.str("missing"), "x", "Cannot open folder: " + testing::missing_file_text()},
      {dir.str("a.txt"), "x", "Not a directory"},
  };
  for (const auto& c : cases) {
    auto hits = search_project(c.root, c.query);
    // Folds three outcomes into one string: the error text, the JSON of an empty list, or the
    // number of hits.
    std::string reply = !hits.ok()      ? hits.error()
                        : hits->empty() ? to_json(*hits).dump()
                                        : std::to_string(hits->size());
    EXPECT_EQ(reply, c.reply) << c.query;
  }
}

TEST(SearchProject, IgnoresCaseByFullLowerCasing) {
  TestFolder dir;
  // A single non-ASCII character sends the whole file through the line-by-line search, where plain
  // lines such as "hello" still take the ASCII path.
  dir.write("notes.txt",
            "hello\nHeLLo world\nHELLO\nhelo\nПРИВЕТ мир\nxylophone\n"
            "  indented x\nТемпература 300 \xe2\x84\xaa\nΟΔΟΣ\n");
  struct Case {
    std::string query;
    std::vector<std::string> hits;
  };
  const Case cases[] = {
      {"Hello", {"notes.txt:1:hello", "notes.txt:2:HeLLo world", "notes.txt:3:HELLO"}},
      {"привет", {"notes.txt:5:ПРИВЕТ мир"}},
      {"ПРИВЕТ", {"notes.txt:5:ПРИВЕТ мир"}},
      // The needle is not trimmed: " x" needs a space before the x.
      {" x", {"notes.txt:7:indented x"}},
      // The Kelvin sign lower-cases to an ASCII k.
      {"300 k", {"notes.txt:8:Температура 300 \xe2\x84\xaa"}},
      // Capital sigma at the end of a word lower-cases to the final form.
      {"οδος", {"notes.txt:9:ΟΔΟΣ"}},
      {"οδοσ", {}},
      {"world\nhelo", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(found(dir, c.query), c.hits) << c.query;
}

TEST(SearchProject, LinesPreviewsAndLineEnds) {
  TestFolder dir;
  // Trimming drops the three leading spaces and the cut keeps 180 of the 200 letters. The line is
  // still a hit although the matched word falls outside its preview.
  std::string long_line = "   " + repeat("ж", 200) + " match";
  dir.write("unix.txt", "first\n\tmatch here  \n\nlast match");
  dir.write("windows.txt", "first\r\n\tmatch here  \r\n\r\nlast match");
  dir.write("long.txt", long_line + "\n");
  dir.write("trailing.txt", "match\n\n");
  // Splits into "mat" and "ch", so "match" must not be found across the line break.
  dir.write("cr.txt", "mat\r\nch\n");

  std::vector<std::string> hits = found(dir, "match");
  std::sort(hits.begin(), hits.end());
  EXPECT_EQ(hits, (std::vector<std::string>{
                      "long.txt:1:" + repeat("ж", 180),
                      "trailing.txt:1:match",
                      "unix.txt:2:match here",
                      "unix.txt:4:last match",
                      "windows.txt:2:match here",
                      "windows.txt:4:last match",
                  }));
  // A carriage return before a line feed is not part of the line.
  EXPECT_EQ(found(dir, "here  \r"), std::vector<std::string>{});
  // The candidate starts at 0 and spans four bytes, but the line's content ends at 3, so it is
  // rejected.
  EXPECT_EQ(found(dir, "mat\r"), std::vector<std::string>{});
}

TEST(SearchProject, StopsAt120Hits) {
  TestFolder dir;
  dir.write("many.txt", repeat("a match\n", 200));
  std::vector<std::string> hits = found(dir, "MATCH");
  ASSERT_EQ(hits.size(), 120u);
  // Checks that the hits kept are the first 120 lines in order, not just any 120.
  for (std::size_t i = 0; i < hits.size(); ++i) {
    EXPECT_EQ(hits[i], "many.txt:" + std::to_string(i + 1) + ":a match");
  }
}

TEST(SearchProject, SkipsWhatIsNotSearched) {
  TestFolder outside;
  outside.write("linked.txt", "needle\n");
  TestFolder dir;
  dir.write("node_modules/pkg/a.txt", "needle\n");
  dir.write(".git/config", "needle\n");
  dir.write("build/out.txt", "needle\n");
  dir.write("src/Target/x.txt", "needle\n");
  // A plain file with a skipped name is left out as well, while "dist2" shows that a longer name
  // starting the same way is searched.
  dir.write("dist", "needle\n");
  dir.write("dist2", "needle\n");
  // One invalid byte sequence drops the whole file, even where the needle itself is plain ASCII.
  // In broken.txt the match is on a valid line and is still not reported.
  dir.write("cp1251.txt", "needle \xcf\xf0\xe8\xe2\xe5\xf2\n");
  dir.write("broken.txt", "needle\n\xc3\n");
  // "needle" is 6 bytes, so this file is exactly the 1048576-byte limit and the next one is a
  // single byte over it.
  dir.write("exact.txt", "needle" + repeat(" ", kSearchFileSize - 6));
  dir.write("over.txt", "needle" + repeat(" ", kSearchFileSize - 5));
  // Seven folders put this file at level 8, the deepest one searched; the file below is at level
  // 9.
  dir.write("l1/l2/l3/l4/l5/l6/l7/level8.txt", "needle\n");
  dir.write("l1/l2/l3/l4/l5/l6/l7/l8/level9.txt", "needle\n");
  dir.write(".veltrane-save-0123456789ab.tmp", "needle\n");  // left by a killed save
  std::vector<std::string> expected = {"dist2:1:needle", "exact.txt:1:needle",
                                       "l1/l2/l3/l4/l5/l6/l7/level8.txt:1:needle"};
#ifndef _WIN32
  // Names that are not UTF-8 and symbolic links: Windows names are UTF-16, and its links need a
  // privilege or developer mode.
  dir.write("bad\xff.txt", "needle\n");
  std::filesystem::create_symlink(outside.path() / "linked.txt", dir.path() / "file-link.txt");
  std::filesystem::create_directory_symlink(outside.path(), dir.path() / "folder-link");
  // The raw byte FF is shown as U+FFFD, whose UTF-8 form is EF BF BD. It goes to the front because
  // "bad" sorts before "dist2".
  expected.insert(expected.begin(), "bad\xef\xbf\xbd.txt:1:needle");
#endif

  std::vector<std::string> hits = found(dir, "needle");
  std::sort(hits.begin(), hits.end());
  EXPECT_EQ(hits, expected);
}

TEST(SearchProject, NeverOpensWhatIsNotARegularFile) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs and inotify are POSIX; a Windows listing shows files and folders only";
#else
  TestFolder dir;
  dir.write("plain.txt", "needle\n");
  ASSERT_EQ(::mkfifo(dir.str("pipe").c_str(), 0600), 0);
  // Every open in the folder is reported: opening a FIFO would wake a writer waiting for a
  // reader and take the data it then writes.
  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Must be in place before the search, since opens made earlier are not reported.
  ASSERT_GE(::inotify_add_watch(watch, dir.str().c_str(), IN_OPEN), 0);

  EXPECT_EQ(found(dir, "needle"), (std::vector<std::string>{"plain.txt:1:needle"}));

  std::vector<std::string> opened;
  alignas(inotify_event) char buffer[4096];
  ssize_t n;
  // The descriptor is non-blocking, so read fails once the queue is empty and the loop ends
  // instead of waiting.
  while ((n = ::read(watch, buffer, sizeof buffer)) > 0) {
    for (char* at = buffer; at < buffer + n;) {
      auto* event = reinterpret_cast<inotify_event*>(at);
      // Events about the watched folder itself, such as opening it to list it, carry no name.
      if (event->len > 0) opened.emplace_back(event->name);
      // Records vary in size: a fixed header followed by len bytes of name, padding included.
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  // Seeing plain.txt proves that the watch worked; without that, the absence of "pipe" would mean
  // nothing.
  EXPECT_NE(std::find(opened.begin(), opened.end(), "plain.txt"), opened.end());
  EXPECT_EQ(std::find(opened.begin(), opened.end(), "pipe"), opened.end());
#endif
}

TEST(SearchProject, CountsAThousandFilesIncludingOnesTooLargeToRead) {
  TestFolder dir;
  // One file more than kSearchFileLimit, so exactly one must stay out of reach.
  for (int i = 0; i < 1001; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%04d.txt", i);
    dir.write(name, "nothing\n");
  }
  // The walk takes entries in the order the system lists them.
  std::vector<std::filesystem::path> order;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    order.push_back(entry.path());
  }
  ASSERT_EQ(order.size(), 1001u);
  // Truncates and refills the file in place, so the listing order recorded above still applies.
  auto rewrite = [](const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  };
  // If this oversized file were not counted, the 1,001st file would become the 1,000th and give a
  // second hit.
  rewrite(order[0], "needle" + repeat(" ", kSearchFileSize - 5));  // counted, never read
  rewrite(order[999], "needle\n");                                 // the 1,000th: read
  rewrite(order[1000], "needle\n");                                // the 1,001st: not read
  EXPECT_EQ(found(dir, "needle"),
            (std::vector<std::string>{order[999].filename().string() + ":1:needle"}));
}

}  // namespace
}  // namespace veltrane
