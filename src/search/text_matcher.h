#pragma once

// Finding a query in a text the way "Search all" does: a literal or a regular expression
// (PCRE2), with or without letter case, optionally as a whole word. A match never spans two
// lines. Each match carries what the panel shows and what a replace needs: its place in lines
// and editor columns, its place in bytes, a short context and, when asked, its replacement.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace veltrane {

struct MatchOptions {
  std::string query;
  bool match_case = false;
  bool whole_word = false;
  bool regex = false;
  // The replacement of each match; with `regex`, "$1", "${name}" and "$$" refer to the match.
  std::optional<std::string> replace;
};

inline constexpr std::size_t kMatchContextBefore = 40;  // characters of the line before a match
inline constexpr std::size_t kMatchContextAfter = 80;   // characters after it
inline constexpr std::size_t kMatchTextLimit = 1000;    // bytes of a match's own text kept

struct TextMatch {
  std::size_t line = 0;    // from 1
  std::size_t column = 0;  // from 1, in UTF-16 code units, as the editor counts
  std::size_t length = 0;  // in UTF-16 code units
  std::size_t offset = 0;  // bytes from the start of the text
  std::size_t bytes = 0;   // the match's length in bytes
  std::string before;      // the line before the match: white space at its start removed,
                           // the last kMatchContextBefore characters, "…" in front when cut
  std::string text;        // the matched text, cut to whole characters within kMatchTextLimit
  std::string after;       // up to kMatchContextAfter characters of the line after the match
  std::optional<std::string> replacement;
};

// What one text held.
struct TextScan {
  std::size_t count = 0;    // matches in all, also those past the kept ones
  bool unfinished = false;  // the expression gave up (too complex) before the end of the text
};

class TextMatcher {
 public:
  // Compiles the query; a regular expression that does not compile fails with the reason and
  // the character where it went wrong. An empty query fails.
  static Result<std::shared_ptr<const TextMatcher>> compile(const MatchOptions& options);

  ~TextMatcher();
  TextMatcher(const TextMatcher&) = delete;
  TextMatcher& operator=(const TextMatcher&) = delete;

  // Finds the matches of a valid UTF-8 `text`, appending the first `keep` of them to `out`.
  // Safe to call from several threads at once. Fails only when a replacement refers to a group
  // the expression does not have.
  Result<TextScan> scan(std::string_view text, std::size_t keep, std::vector<TextMatch>& out) const;

 private:
  struct Impl;
  explicit TextMatcher(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Letters every match of an expression must hold in a row, when a simple reading of it can tell
// (the longest such run outside groups and sets); "" when it cannot. Never claims too much: an
// expression with alternatives at its top, inline options or characters outside ASCII gives "".
std::string required_literal(std::string_view pattern);

// A regular expression's text for a literal: every ASCII character that is not a letter or a
// digit is escaped.
std::string escape_regex(std::string_view literal);

}  // namespace veltrane
