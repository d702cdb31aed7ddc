/*
 * Runs small texts through compile and scan and compares whole results: places, counts, context,
 * replacements and the texts of errors. Tables drive most of the tests, and a failing row prints
 * enough of itself to be found. Compiling comes first and is asserted, because the matcher can
 * only be taken from a result that succeeded. The last two tests turn to required_literal: one
 * pins the letters it finds in a pattern, the other scans texts that hold such letters in various
 * forms.
 */
#include "search/text_matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/test_folder.h"

namespace veltrane {
namespace {

struct Case {
  const char* name;
  MatchOptions options;
  std::string text;
  // Matches as "line:column:length:text" in order.
  std::vector<std::string> expected;
};

// These helpers fill MatchOptions by position: query, match_case, whole_word, regex, replace.
// Swapping two of the flags in the struct would still compile and quietly give the cases other
// options.
MatchOptions plain(const char* query) { return MatchOptions{query, false, false, false, {}}; }
MatchOptions exact(const char* query) { return MatchOptions{query, true, false, false, {}}; }
MatchOptions word(const char* query, bool match_case = false) {
  return MatchOptions{query, match_case, true, false, {}};
}
MatchOptions regex(const char* query, bool match_case = false, bool whole_word = false) {
  return MatchOptions{query, match_case, whole_word, true, {}};
}

// Column and length are in UTF-16 units, so "x" in "😀ä x" reads "1:5:1:x": the emoji takes columns
// 1 and 2, "ä" 3 and the space 4. Byte places and context are left out here and have a test of
// their own.
std::vector<std::string> describe(const std::vector<TextMatch>& matches) {
  std::vector<std::string> out;
  for (const auto& m : matches) {
    out.push_back(std::to_string(m.line) + ":" + std::to_string(m.column) + ":" +
                  std::to_string(m.length) + ":" + m.text);
  }
  return out;
}

TEST(TextMatcher, FindsWhatEachOptionAsksFor) {
  const std::vector<Case> cases = {
      {"case ignored by default",
       plain("hello"),
       "Hello\nhELLO hello\n",
       {"1:1:5:Hello", "2:1:5:hELLO", "2:7:5:hello"}},
      {"match case", exact("Hello"), "Hello\nhello Hello", {"1:1:5:Hello", "2:7:5:Hello"}},
      {"Cyrillic ignores case",
       plain("привет"),
       "ПРИВЕТ мир\nпривет",
       {"1:1:6:ПРИВЕТ", "2:1:6:привет"}},
      {"Cyrillic with case", exact("Привет"), "ПРИВЕТ Привет", {"1:8:6:Привет"}},
      {"columns count UTF-16 units", plain("x"), "😀ä x", {"1:5:1:x"}},
      {"whole word",
       word("id"),
       "id idle _id id_ (id) mid\nID",
       {"1:1:2:id", "1:18:2:id", "2:1:2:ID"}},
      {"whole word with case", word("id", true), "Id id", {"1:4:2:id"}},
      {"whole word ending in a sign", word("f("), "f(x) af(x) f( ", {"1:1:2:f(", "1:12:2:f("}},
      {"whole word is Unicode-aware", word("мир"), "мирный мир", {"1:8:3:мир"}},
      {"a literal's signs are literal", plain("a.b*"), "a.b* axb", {"1:1:4:a.b*"}},
      {"regex", regex("fo+\\d"), "fooo1 fo2 f3", {"1:1:5:fooo1", "1:7:3:fo2"}},
      {"regex ignores case", regex("abc"), "ABC abc", {"1:1:3:ABC", "1:5:3:abc"}},
      {"regex with case", regex("abc", true), "ABC abc", {"1:5:3:abc"}},
      {"regex whole word", regex("ab+", false, true), "ab abb xab abbx", {"1:1:2:ab", "1:4:3:abb"}},
      {"anchors work per line", regex("^x$"), "x\n x\nx\r\nx", {"1:1:1:x", "3:1:1:x", "4:1:1:x"}},
      {"a match never spans lines", regex("a\\s+b"), "a\nb a  b", {"2:3:4:a  b"}},
      {"greedy across lines is cut back to the line", regex("a.*"), "ab\ncd", {"1:1:2:ab"}},
      {"dot never takes a line end", regex("x.*"), "x1\r\nx2\r\n", {"1:1:2:x1", "2:1:2:x2"}},
      {"\\s+ at a line's end stays on the line", regex("b\\s+"), "ab  \ncd", {"1:2:3:b  "}},
      {"empty matches are not listed", regex("z*"), "abc", {}},
      {"CRLF lines number as LF lines", plain("two"), "one\r\ntwo\r\n", {"2:1:3:two"}},
      {"a query with a line feed finds nothing", plain("a\nb"), "a\nb", {}},
      {"overlapping occurrences count once", plain("aa"), "aaaa", {"1:1:2:aa", "1:3:2:aa"}},
  };
  for (const auto& c : cases) {
    auto matcher = TextMatcher::compile(c.options);
    ASSERT_TRUE(matcher.ok()) << c.name << ": " << matcher.error();
    std::vector<TextMatch> out;
    // Keeping up to 1000 is far above what a row holds, so `out` is complete and the count below
    // must equal the number of expected matches.
    auto scan = (*matcher)->scan(c.text, 1000, out);
    ASSERT_TRUE(scan.ok()) << c.name;
    EXPECT_EQ(describe(out), c.expected) << c.name;
    EXPECT_EQ(scan->count, c.expected.size()) << c.name;
  }
}

TEST(TextMatcher, GivesContextAndBytePlacesOnLongLines) {
  // Both sides of the match exceed the context limits: 104 characters stand before it and 200
  // after. The column is 4 + 100 + 1 = 105, while the offset is 210 bytes, since each "ф" counts
  // twice.
  std::string line =
      std::string(4, ' ') + testing::repeat("ф", 100) + "NEEDLE" + testing::repeat("z", 200);
  auto matcher = TextMatcher::compile(plain("needle"));
  ASSERT_TRUE(matcher.ok());
  std::vector<TextMatch> out;
  auto scan = (*matcher)->scan("first\n" + line, 10, out);
  ASSERT_TRUE(scan.ok());
  ASSERT_EQ(out.size(), 1u);
  const TextMatch& m = out[0];
  EXPECT_EQ(m.line, 2u);
  EXPECT_EQ(m.column, 105u);
  EXPECT_EQ(m.offset, 6u + 4u + 200u);  // "ф" is two bytes
  EXPECT_EQ(m.bytes, 6u);
  // The limit counts characters, not bytes: the 40 letters kept here take 80 bytes.
  EXPECT_EQ(m.before, "…" + testing::repeat("ф", kMatchContextBefore));
  EXPECT_EQ(m.text, "NEEDLE");
  EXPECT_EQ(m.after, std::string(kMatchContextAfter, 'z'));
}

TEST(TextMatcher, KeepsTheFirstMatchesAndCountsTheRest) {
  auto matcher = TextMatcher::compile(exact("x"));
  ASSERT_TRUE(matcher.ok());
  std::vector<TextMatch> out;
  auto scan = (*matcher)->scan(testing::repeat("x\n", 50), 3, out);
  ASSERT_TRUE(scan.ok());
  EXPECT_EQ(scan->count, 50u);
  EXPECT_EQ(describe(out), (std::vector<std::string>{"1:1:1:x", "2:1:1:x", "3:1:1:x"}));
}

// A literal query takes its replacement word for word, so "$1" survives in "b$1". With an
// expression the same signs refer to the match: "<${key}>$$" on "12" gives "<12>$".
TEST(TextMatcher, ComputesReplacements) {
  struct Replace {
    MatchOptions options;
    const char* replace;
    const char* text;
    std::vector<std::string> replacements;
  };
  const std::vector<Replace> cases = {
      {plain("a$1"), "b$1", "A$1", {"b$1"}},
      {regex("(\\w+)@(\\w+)"), "$2 at $1", "me@home you@work", {"home at me", "work at you"}},
      {regex("(?<key>\\d+)"), "<${key}>$$", "x12 y3", {"<12>$", "<3>$"}},
  };
  for (const auto& c : cases) {
    MatchOptions options = c.options;
    options.replace = c.replace;
    auto matcher = TextMatcher::compile(options);
    ASSERT_TRUE(matcher.ok()) << matcher.error();
    std::vector<TextMatch> out;
    ASSERT_TRUE((*matcher)->scan(c.text, 100, out).ok());
    std::vector<std::string> got;
    for (const auto& m : out) got.push_back(m.replacement.value_or("<none>"));
    EXPECT_EQ(got, c.replacements) << c.replace;
  }
}

// Refusals come from compile, before a text is scanned. The place in the message counts characters
// from 1 and may lie one past the end: "ж[z" has three characters in four bytes, and its missing
// bracket is reported at character 4.
TEST(TextMatcher, SaysWhyAQueryOrReplacementIsRefused) {
  struct Refused {
    MatchOptions options;
    std::optional<std::string> replace;
    const char* error;
  };
  const std::vector<Refused> cases = {
      {regex("a(b"),
       {},
       "Invalid regular expression: missing closing parenthesis (at character 4)"},
      {regex("ж[z"),
       {},
       "Invalid regular expression: missing terminating ] for character class "
       "(at character 4)"},
      {regex("(a)"), "$2", "Invalid replacement: no group 2"},
      {regex("(a)"), "${name}", "Invalid replacement: no group named name"},
      {regex("(a)"), "cost $",
       "Invalid replacement: \"$\" at the end (write \"$$\" for a dollar sign)"},
      {plain(""), {}, "Search query is empty"},
  };
  for (const auto& c : cases) {
    MatchOptions options = c.options;
    options.replace = c.replace;
    auto matcher = TextMatcher::compile(options);
    ASSERT_FALSE(matcher.ok()) << c.error;
    EXPECT_EQ(matcher.error(), c.error);
  }
  // A literal is never an expression: its signs need no escaping and "$2" is plain text.
  MatchOptions literal = plain("a(b");
  literal.replace = "$2";
  EXPECT_TRUE(TextMatcher::compile(literal).ok());
}

// The longest run wins: "size_t\s+\w+len" offers "size_t" and "len" and gives the former. In
// "[]x]yy" the first "]" is a member of the set, which ends at the second one. The braces of
// "\p{Lu}" belong to the escape, so "Lu" is not taken for letters.
TEST(TextMatcher, FindsTheLettersEveryMatchOfAnExpressionHolds) {
  struct ExpressionCase {
    const char* pattern;
    const char* literal;
  };
  const std::vector<ExpressionCase> cases = {
      {"size_t\\s+\\w+len", "size_t"},
      {"pthread_\\w+_(lock|unlock)\\b", "pthread_"},
      {"colou?r", "colo"},  // "u" is optional
      {"ab*cdef", "cdef"},  // "b" may be absent
      {"x+yz", "yz"},       // "x" is there once at least
      {"a{2}bc", "bc"},
      {"foo\\.bar", "foo.bar"},
      {"[abc]longer", "longer"},
      {"[]x]yy", "yy"},
      {"\\p{Lu}name", "name"},
      {"a(bcdef)g", "a"},  // inside groups nothing is claimed
      {"cat|dog", ""},     // either side alone
      {"(?i)Name", ""},    // inline options could change the letters
      {"\\Qa.b\\E", ""},
      {"ключ", ""},  // outside ASCII
      {"\\d+", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(required_literal(c.pattern), c.literal) << c.pattern;
}

// Each text holds exactly one match, so a count of 0 means one was missed, for instance by looking
// for the letters byte for byte. In the third row "size_t len" does not match, as "\w+" needs a
// character before "len"; "size_t xlen" does.
TEST(TextMatcher, TheRequiredLettersNeverHideAMatch) {
  // Texts with and without the letters, in both cases, ASCII and not: the expression decides.
  const std::vector<std::pair<MatchOptions, std::string>> cases = {
      {regex("size_t\\s+\\w+len"), "SIZE_T  strlen"},
      {regex("size_t\\s+\\w+len"), "ſize_t x_len"},  // "ſ" is an "s" without case
      {regex("size_t\\s+\\w+len", true), "size_t len\nsize_t xlen"},
      {word("key"), "a KEY b"},
      {regex("colou?r"), "Color ü"},
  };
  for (const auto& [options, text] : cases) {
    auto with = TextMatcher::compile(options);
    ASSERT_TRUE(with.ok());
    std::vector<TextMatch> out;
    auto scan = (*with)->scan(text, 10, out);
    ASSERT_TRUE(scan.ok());
    EXPECT_EQ(scan->count, 1u) << options.query << " in " << text;
  }
}

}  // namespace
}  // namespace veltrane
