/*
 * Tests the repair of damaged UTF-8, then counting, cutting and trimming, with letters of more
 * than one byte so that bytes and characters can't be confused. The system's error texts are
 * checked here too.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include "base/system_error.h"

namespace veltrane {
namespace {

TEST(Utf8, LossyReplacesEachMaximalInvalidSubpart) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"a\xFF"
       "b",
       "a\uFFFD"
       "b"},
      {"cut \xD0", "cut \uFFFD"},  // a two-byte letter cut in two
      {"\xE2\x82"
       "x",
       "\uFFFD"
       "x"},                                     // truncated three-byte sequence: one mark
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},    // surrogate
      {"\xC0\xAF", "\uFFFD\uFFFD"},              // overlong
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // emoji
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::lossy(c.in), c.out);
    // Ties the two functions together: a text is valid exactly when repair leaves it unchanged.
    EXPECT_EQ(utf8::is_valid(c.in), c.in == c.out);
  }
}

TEST(Utf8, CountsTruncatesAndTrims) {
  EXPECT_EQ(utf8::count_scalars("жёлтый"), 6u);
  EXPECT_EQ(utf8::truncate_scalars("жёлтый", 2), "жё");
  // A limit beyond the length returns the whole text.
  EXPECT_EQ(utf8::truncate_scalars("ab", 5), "ab");
  EXPECT_EQ(utf8::trim_whitespace("\u3000\t имя \u00A0\n"), "имя");
  // Nothing but white space: the trims from both ends must meet without crossing.
  EXPECT_EQ(utf8::trim_whitespace(" \u2028 "), "");
  EXPECT_EQ(system_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(system_error_text(13), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace veltrane
