/*
 * Two tables pin down the glob rules. Rows of the first go straight to glob_matches, where the
 * glob must cover the whole text; rows of the second build a PathGlobs from two comma-separated
 * lists and ask take_file, where a pattern may also take what lies under a folder. Folder
 * decisions are checked last, through enter_folder.
 */
#include "search/path_globs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrane {
namespace {

TEST(PathGlobs, MatchesGlobsAgainstWholeTexts) {
  struct Case {
    const char* glob;
    const char* text;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"*.ts", "a.ts", true},
      {"*.ts", "a.tsx", false},
      {"*.ts", "src/a.ts", false},
      {"src/*.ts", "src/a.ts", true},
      {"src/*.ts", "src/x/a.ts", false},
      {"src/**/*.ts", "src/x/y/a.ts", true},
      {"src/**/*.ts", "src/a.ts", true},
      {"**/test", "a/b/test", true},
      {"**", "a/b", true},
      {"?.c", "ж.c", true},
      {"?.c", "ab.c", false},
      {"[ab].c", "b.c", true},
      {"[!ab].c", "b.c", false},
      {"[a-c]x", "cx", true},
      {"[unclosed", "[unclosed", true},
      {"Makefile", "makefile", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glob_matches(c.glob, c.text), c.matches) << c.glob << " ~ " << c.text;
  }
}

TEST(PathGlobs, IncludesAndExcludesFilesAndFolders) {
  struct Case {
    const char* include;
    const char* exclude;
    const char* file;
    bool taken;
  };
  // An empty include list takes every file, while an empty exclude list leaves none out.
  const std::vector<Case> cases = {
      {"", "", "any/file.txt", true},
      {"*.cc, *.h", "", "src/a.h", true},
      {"*.cc, *.h", "", "src/a.ts", false},
      {"src", "", "src/deep/a.ts", true},     // a folder's name takes what is under it
      {"src/ui", "", "src/ui/x/a.ts", true},  // so does a folder's path
      {"src/ui", "", "src/app/a.ts", false},
      {"/src/**/*.ts", "", "src/x/a.ts", true},  // a leading "/" is the project folder
      {"", "*.min.js", "lib/a.min.js", false},
      {"", "*.min.js", "lib/a.js", true},
      {"*.js", "*.min.js", "a.min.js", false},  // exclusion wins
      {"", "gen/*.ts", "gen/a.ts", false},
  };
  for (const auto& c : cases) {
    PathGlobs globs(c.include, c.exclude);
    EXPECT_EQ(globs.take_file(c.file), c.taken)
        << c.include << " / " << c.exclude << " : " << c.file;
  }
  PathGlobs globs("", "vendor, third_party/big");
  EXPECT_FALSE(globs.enter_folder("a/vendor"));
  EXPECT_FALSE(globs.enter_folder("third_party/big"));
  // The parent of an excluded path must stay open to the walk, or its other files would be lost.
  EXPECT_TRUE(globs.enter_folder("third_party"));
  EXPECT_TRUE(globs.enter_folder("src"));
}

}  // namespace
}  // namespace veltrane
