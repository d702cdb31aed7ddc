/*
 * Tests the nesting scan on its own and then the whole parse of outside text. The scan cases sit
 * on both sides of the 256-level limit and mix brackets with strings and escapes. The parse cases
 * cover a good text, one refused for its depth, one the parser rejects, and the callback.
 */
#include "base/json.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(OutsideJson, CountsNestingOutsideStringsOnly) {
  const std::string at_limit = std::string(256, '[') + std::string(256, ']');
  // One level too many and never closed: the scan has to answer from the openers alone.
  const std::string over = std::string(257, '{');
  struct Case {
    std::string text;
    bool too_deep;
  };
  // The last case has the outer object as level 1 and the array as levels 2 to 257, so it is too
  // deep although the closers in "a" are skipped.
  const Case cases[] = {
      {at_limit, false},
      {"[" + at_limit + "]", true},
      {over, true},
      {"[" + std::string(300, ']') + at_limit, false},  // stray closers do not lower the count
      {R"(")" + std::string(300, '[') + R"(")", false},
      {R"("\")" + std::string(300, '[') + R"(")", false},  // an escaped quote keeps the string
      {R"("\\")" + std::string(300, '[') + R"(")", true},  // an escaped backslash ends it
      {R"({"a":"]]]]","b":)" + at_limit + "}", true},
  };
  for (const auto& c : cases) {
    // Only the first 40 characters are printed, as the cases run to hundreds of brackets.
    EXPECT_EQ(json_nesting_exceeds(c.text), c.too_deep) << c.text.substr(0, 40);
  }
}

TEST(OutsideJson, ParsesOrGivesOneText) {
  auto parsed = parse_outside_json(R"({"b":1,"a":[true,null]})");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  // "b" stays ahead of "a": members keep their order of insertion and are not sorted.
  EXPECT_EQ(parsed->dump(), R"({"b":1,"a":[true,null]})");

  auto deep = parse_outside_json(R"({"x":)" + std::string(70000, '[') + std::string(70000, ']') +
                                 R"(,"y":1})");
  // Has to stop the test here, because error() on a successful Result would throw.
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error(), "JSON nested deeper than 256 levels");

  auto broken = parse_outside_json("<html>");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(),
            "parse error at line 1, column 1: syntax error while parsing value - invalid literal; "
            "last read: '<'");

  int keys = 0;
  auto watched = parse_outside_json(R"({"a":{"b":1}})", [&](int, Json::parse_event_t event, Json&) {
    if (event == Json::parse_event_t::key) ++keys;
    return true;
  });
  ASSERT_TRUE(watched.ok());
  // One key event for "a" and one for the nested "b".
  EXPECT_EQ(keys, 2);
}

}  // namespace
}  // namespace veltrane
