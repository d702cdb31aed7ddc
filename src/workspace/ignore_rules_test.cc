/*
 * Runs is_ignored_entry over a table of paths, covering letter case, trailing separators, dot
 * components, near misses and bytes outside ASCII.
 */
#include "workspace/ignore_rules.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(IsIgnoredEntry, ComparesTheLastComponentWithAsciiCaseFolded) {
  struct Case {
    const char* path;
    bool ignored;
  };
  // The literal with \xff is split before "dist" because a hex escape takes in every hex digit
  // that follows, and 'd' is one.
  const Case cases[] = {
      {"/p/node_modules", true},
      {"/p/Node_Modules", true},
      {"/p/DIST", true},
      {"/p/target", true},
      {"/p/.git", true},
      {"/p/.GIT", true},
      {"/p/build", true},
      {"/p/.next", true},
      {"/p/.venv", true},
      {"dist", true},
      {"/p/a/build/", true},
      {"/p/build/.", true},
      {"/p/dist2", false},
      {"/p/my.git", false},
      {"/p/.gitignore", false},
      {"/p/.github", false},
      {"/p/builds", false},
      {"/p/node_modules/x", false},
      {"/p/build/..", false},
      {"/", false},
      {"", false},
      {".", false},
      {"/p/\xff"
       "dist",
       false},
      {"/p/bu\xc4\xb1ld", false},
      // Dotless and dotted capital I are not ASCII letters: only ASCII letters are folded.
      {"/p/BU\xc4\xb0LD", false},
  };
  // The path is added to the message because a failure would otherwise not show which row it came
  // from.
  for (const auto& c : cases) EXPECT_EQ(is_ignored_entry(c.path), c.ignored) << c.path;
}

}  // namespace
}  // namespace veltrane
