/*
 * Runs tables of small searches through both byte-finding functions, so that whichever
 * implementation is built gives the same offsets at the limits of text, needle and range.
 */
#include "search/byte_find.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrane {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Each system has its own implementation: the edges of the text and of the needle.
TEST(ByteFind, FindsAtTheEdges) {
  struct Case {
    std::string text, needle;
    std::size_t from, expected;
  };
  // Offsets count from the start of the text, not from `from`: "abc" sought from 1 in "abcabc" is
  // at 3. The row with a zero byte gives explicit lengths, as a plain literal would end at the
  // zero.
  const Case cases[] = {
      {"abcabc", "abc", 0, 0},    {"abcabc", "abc", 1, 3},
      {"abcabc", "abc", 4, npos}, {"aab", "ab", 0, 1},
      {"xyz", "z", 0, 2},         {"xyz", "yz", 1, 1},
      {"xyz", "xyzw", 0, npos},   {"xyz", "", 2, 2},
      {"xyz", "", 3, 3},          {"xyz", "z", 4, npos},
      {"", "a", 0, npos},         {std::string("a\0b", 3), std::string("\0b", 2), 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_bytes(c.text, c.needle, c.from), c.expected)
        << "\"" << c.text << "\" \"" << c.needle << "\" from " << c.from;
  }

  struct Last {
    std::string text;
    std::size_t end, expected;
  };
  // `end` is exclusive and is cut to the text's size: 9 on "a\n" acts as 2 and finds offset 1.
  const Last lasts[] = {
      {"a\nb\nc", 5, 3}, {"a\nb\nc", 3, 1}, {"a\nb\nc", 1, npos}, {"\n", 1, 0},
      {"\n", 0, npos},   {"", 0, npos},     {"a\n", 9, 1},
  };
  for (const Last& c : lasts) {
    EXPECT_EQ(find_last_byte(c.text, '\n', c.end), c.expected) << c.text << " before " << c.end;
  }
}

}  // namespace
}  // namespace veltrane
