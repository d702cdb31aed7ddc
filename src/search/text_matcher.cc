#include "search/text_matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>

#include "base/utf8.h"
#include "search/byte_find.h"
#include "workspace/folded_find.h"
#include "workspace/lower_case.h"

namespace veltrane {
namespace {

enum class Mode {
  kExact,    // a literal, letter case kept: a byte search
  kFolded,   // an ASCII literal, ASCII letters folded; other texts fall back to the expression
  kPattern,  // the expression
};

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

std::string pcre2_message(int code) {
  PCRE2_UCHAR buffer[256];
  int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (n < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

// UTF-16 code units of valid UTF-8 text: one per character, two for those past U+FFFF.
std::size_t utf16_units(std::string_view text) {
  std::size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++units;  // a lead byte or ASCII starts a character
    if (c >= 0xF0) ++units;           // a four-byte character is a surrogate pair
  }
  return units;
}

// The start of the character after the one at `i` in valid UTF-8.
std::size_t next_character(std::string_view text, std::size_t i) {
  ++i;
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// The last `limit` characters of valid UTF-8 text.
std::string_view last_scalars(std::string_view text, std::size_t limit) {
  std::size_t i = text.size();
  std::size_t count = 0;
  while (i > 0 && count < limit) {
    --i;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    ++count;
  }
  return text.substr(i);
}

// The longest start of valid UTF-8 text within `bytes` that ends between characters.
std::string_view cut_bytes(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// A replacement refers to groups as "$1", "${1}" or "${name}"; "$$" is a dollar sign.
Status check_replacement(const pcre2_code* code, std::string_view replace) {
  uint32_t groups = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
  auto refuse = [](const std::string& why) { return fail("Invalid replacement: " + why); };
  for (std::size_t i = 0; i < replace.size(); ++i) {
    if (replace[i] != '$') continue;
    if (i + 1 >= replace.size()) return refuse("\"$\" at the end (write \"$$\" for a dollar sign)");
    char next = replace[i + 1];
    std::string name;
    std::size_t end = i + 1;
    if (next == '$') {
      ++i;
      continue;
    }
    if (next >= '0' && next <= '9') {
      while (end < replace.size() && replace[end] >= '0' && replace[end] <= '9') ++end;
      name = std::string(replace.substr(i + 1, end - i - 1));
      --end;
    } else if (next == '{') {
      std::size_t close = replace.find('}', i + 2);
      if (close == std::string_view::npos) return refuse("\"${\" without \"}\"");
      name = std::string(replace.substr(i + 2, close - i - 2));
      end = close;
    } else {
      return refuse("\"$\" must be followed by a group number, {name} or \"$\"");
    }
    if (name.empty()) return refuse("an empty group name");
    if (name.find_first_not_of("0123456789") == std::string::npos) {
      if (name.size() > 6 || std::stoul(name) > groups) return refuse("no group " + name);
    } else if (pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(name.c_str())) <
               0) {
      return refuse("no group named " + name);
    }
    i = end;
  }
  return Ok{};
}

bool plain_literal_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("_ ,;:'\"=<>/!@#%&~`-", c) != nullptr;
}

}  // namespace

std::string required_literal(std::string_view pattern) {
  // Anything that could change what the letters mean (inline options, lookarounds, quoting) or
  // that is not ASCII: no literal, the expression alone decides.
  if (pattern.find("(?") != std::string_view::npos ||
      pattern.find("\\Q") != std::string_view::npos || !is_ascii(pattern)) {
    return {};
  }
  std::string best, run;
  auto end_run = [&] {
    if (run.size() > best.size()) best = run;
    run.clear();
  };
  int depth = 0;
  std::size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    char literal = 0;
    if (c == '\\') {
      if (i + 1 >= pattern.size()) return {};
      char d = pattern[i + 1];
      i += 2;
      if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z') || (d >= '0' && d <= '9')) {
        // A class, a reference or a character by number; "\p{…}" and the like take braces.
        if (i < pattern.size() && pattern[i] == '{') {
          std::size_t close = pattern.find('}', i);
          if (close == std::string_view::npos) return {};
          i = close + 1;
        }
        end_run();
        continue;
      }
      literal = d;
    } else if (c == '[') {
      // A set: up to its closing "]" (a "]" first in it, or escaped, is a member).
      std::size_t j = i + 1;
      if (j < pattern.size() && pattern[j] == '^') ++j;
      if (j < pattern.size() && pattern[j] == ']') ++j;
      while (j < pattern.size() && pattern[j] != ']') {
        if (pattern[j] == '\\')
          ++j;
        else if (pattern[j] == '[' && j + 1 < pattern.size() && pattern[j + 1] == ':') {
          std::size_t close = pattern.find(":]", j + 2);
          if (close != std::string_view::npos) j = close + 1;
        }
        ++j;
      }
      if (j >= pattern.size()) return {};
      i = j + 1;
      end_run();
      continue;
    } else if (c == '|' && depth == 0) {
      return {};  // one side may match without any of the other's letters
    } else if (plain_literal_character(c)) {
      literal = c;
      ++i;
    } else {
      if (c == '(') ++depth;
      if (c == ')') --depth;
      ++i;
      end_run();
      continue;
    }
    if (depth > 0) {
      end_run();
      continue;
    }
    // What follows may make this character optional or repeat it.
    char next = i < pattern.size() ? pattern[i] : 0;
    if (next == '?' || next == '*' || next == '{') {
      end_run();
    } else if (next == '+') {
      run.push_back(literal);
      end_run();
    } else {
      run.push_back(literal);
    }
  }
  end_run();
  return best;
}

std::string escape_regex(std::string_view literal) {
  std::string out;
  out.reserve(literal.size() * 2);
  for (char c : literal) {
    auto u = static_cast<unsigned char>(c);
    bool plain =
        u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!plain) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

struct TextMatcher::Impl {
  Mode mode = Mode::kPattern;
  std::string needle;  // kExact: the query; kFolded: the query lower-cased
  Code code;           // every mode: the expression (the fallback of kFolded)
  // The same expression without UTF, for ASCII texts when the query is ASCII too: it matches
  // the same there, and finds its starting letters far faster without letter case (in UTF a
  // case-insensitive "s" is also "ſ", which keeps PCRE2 from skipping ahead to an "s").
  Code ascii_code;
  // Letters every match holds (for an expression, what required_literal finds): a text without
  // them is passed over without running the expression.
  std::string required;
  bool required_case = true;
  bool regex = false;
  std::optional<std::string> replace;

  // The line around byte `at`: its start, the end of its content (before "\r\n" or "\n") and
  // the offset of its line feed (or the text's end).
  struct Line {
    std::size_t start, content_end, end;
  };
  static Line line_at(std::string_view text, std::size_t at) {
    const char* base = text.data();
    std::size_t before = find_last_byte(text, '\n', at);
    std::size_t start = before == std::string_view::npos ? 0 : before + 1;
    const void* after = std::memchr(base + at, '\n', text.size() - at);
    std::size_t end = after ? static_cast<const char*>(after) - base : text.size();
    std::size_t content_end = end;
    if (after && content_end > start && base[content_end - 1] == '\r') --content_end;
    return {start, content_end, end};
  }

  // Counts lines as matches are found in order.
  struct LineCounter {
    std::size_t line = 1;
    std::size_t counted = 0;
    std::size_t at(std::string_view text, std::size_t offset) {
      const char* base = text.data();
      for (const char* p = base + counted; p < base + offset;) {
        const void* feed = std::memchr(p, '\n', static_cast<std::size_t>(base + offset - p));
        if (!feed) break;
        ++line;
        p = static_cast<const char*>(feed) + 1;
      }
      counted = offset;
      return line;
    }
  };

  static TextMatch record(std::string_view text, std::size_t line_number, const Line& line,
                          std::size_t start, std::size_t end) {
    TextMatch match;
    match.line = line_number;
    std::string_view head = text.substr(line.start, start - line.start);
    match.column = utf16_units(head) + 1;
    std::string_view whole = text.substr(start, end - start);
    match.length = utf16_units(whole);
    match.offset = start;
    match.bytes = end - start;
    std::string_view trimmed = head;
    while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) {
      trimmed.remove_prefix(1);
    }
    std::string_view kept = last_scalars(trimmed, kMatchContextBefore);
    if (kept.size() < trimmed.size()) match.before = "…";
    match.before.append(kept);
    match.text = std::string(cut_bytes(whole, kMatchTextLimit));
    std::string_view tail = text.substr(end, line.content_end > end ? line.content_end - end : 0);
    match.after = std::string(utf8::truncate_scalars(tail, kMatchContextAfter));
    return match;
  }

  Result<TextScan> scan_literal(std::string_view text, std::size_t keep,
                                std::vector<TextMatch>& out) const {
    TextScan scan;
    LineCounter lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t at;
      if (mode == Mode::kExact) {
        at = find_bytes(text, needle, pos);
        if (at == std::string_view::npos) break;
      } else {
        at = find_folded(text, needle, pos);
        if (at == std::string_view::npos) break;
      }
      Line line = line_at(text, at);
      if (at + needle.size() > line.content_end) {
        // Only a needle that ends in "\r" gets here: the line's end is no part of a line.
        pos = line.end + 1;
        continue;
      }
      ++scan.count;
      if (out.size() < keep) {
        TextMatch match = record(text, lines.at(text, at), line, at, at + needle.size());
        if (replace) match.replacement = *replace;
        out.push_back(std::move(match));
      }
      pos = at + needle.size();
    }
    return scan;
  }

  Result<TextScan> scan_pattern(std::string_view text, std::size_t keep,
                                std::vector<TextMatch>& out) const {
    TextScan scan;
    const pcre2_code* used = ascii_code && is_ascii(text) ? ascii_code.get() : code.get();
    MatchData data(pcre2_match_data_create_from_pattern(used, nullptr));
    if (!data) return fail("Out of memory");
    auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    LineCounter lines;
    std::size_t limit = text.size();  // the subject's end: the text's, or one line's
    std::size_t resume = 0;           // where to go on once a line searched alone is done
    std::size_t pos = 0;
    for (;;) {
      if (pos > limit) {
        if (limit == text.size()) break;
        limit = text.size();
        pos = resume;
        continue;
      }
      int rc = pcre2_match(used, subject, limit, pos, PCRE2_NO_UTF_CHECK, data.get(), nullptr);
      if (rc == PCRE2_ERROR_NOMATCH) {
        pos = limit + 1;
        continue;
      }
      if (rc < 0) {
        scan.unfinished = true;
        break;
      }
      PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
      std::size_t start = ovector[0];
      std::size_t end = ovector[1];
      if (start >= text.size()) break;
      Line line = line_at(text, start);
      if (end > line.content_end) {
        // The match runs past its line's end: search that line alone, then go on after it.
        limit = line.content_end;
        resume = line.end + 1;
        pos = start;
        continue;
      }
      if (end <= start) {
        // Empty matches are not listed.
        pos = next_character(text, start);
        continue;
      }
      ++scan.count;
      if (out.size() < keep) {
        TextMatch match = record(text, lines.at(text, start), line, start, end);
        if (replace) {
          auto replaced = replacement(used, subject, limit, data.get());
          if (!replaced) return std::move(replaced).take_error();
          match.replacement = std::move(*replaced);
        }
        out.push_back(std::move(match));
      }
      pos = end;
    }
    return scan;
  }

  Result<std::string> replacement(const pcre2_code* used, PCRE2_SPTR subject, std::size_t length,
                                  pcre2_match_data* data) const {
    if (!regex) return *replace;
    auto pattern = reinterpret_cast<PCRE2_SPTR>(replace->data());
    const uint32_t flags = PCRE2_SUBSTITUTE_MATCHED | PCRE2_SUBSTITUTE_REPLACEMENT_ONLY |
                           PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | PCRE2_NO_UTF_CHECK;
    std::string out(replace->size() + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
      PCRE2_SIZE size = out.size();
      int rc = pcre2_substitute(used, subject, length, 0, flags, data, nullptr, pattern,
                                replace->size(), reinterpret_cast<PCRE2_UCHAR*>(out.data()), &size);
      if (rc >= 0) {
        out.resize(size);
        return out;
      }
      if (rc != PCRE2_ERROR_NOMEMORY) return fail("Invalid replacement: " + pcre2_message(rc));
      out.resize(size);
    }
    return fail("Invalid replacement");
  }
};

TextMatcher::TextMatcher(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TextMatcher::~TextMatcher() = default;

Result<std::shared_ptr<const TextMatcher>> TextMatcher::compile(const MatchOptions& options) {
  if (options.query.empty()) return fail("Search query is empty");
  if (!utf8::is_valid(options.query)) return fail("Search query is not valid UTF-8");
  auto impl = std::make_unique<Impl>();
  impl->regex = options.regex;
  impl->replace = options.replace;
  if (impl->replace && !utf8::is_valid(*impl->replace)) {
    return fail("Replacement is not valid UTF-8");
  }

  uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MULTILINE;
  if (!options.match_case) flags |= PCRE2_CASELESS;
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
  auto compile_text = [&](const std::string& pattern, int& error, PCRE2_SIZE& at,
                          uint32_t without = 0) {
    return Code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                              flags & ~without, &error, &at, context));
  };
  std::string pattern = options.regex ? options.query : escape_regex(options.query);
  int error = 0;
  PCRE2_SIZE at = 0;
  if (options.regex) {
    // The user's own expression first, so that the place of an error is in their text.
    Code alone = compile_text(pattern, error, at);
    if (!alone) {
      pcre2_compile_context_free(context);
      std::size_t character = utf8::count_scalars(std::string_view(pattern).substr(
                                  0, std::min<std::size_t>(at, pattern.size()))) +
                              1;
      return fail("Invalid regular expression: " + pcre2_message(error) + " (at character " +
                  std::to_string(character) + ")");
    }
  }
  if (options.whole_word) {
    // A word's edge: where the match begins with a word character, none may come before it, and
    // where it ends with one, none may follow ("f(" is a whole word in "f(x)").
    pattern = "(?:(?<!\\w)|(?=\\W))(?:" + pattern + ")(?:(?!\\w)|(?<=\\W))";
  }
  impl->code = compile_text(pattern, error, at);
  if (impl->code && is_ascii(pattern)) {
    // Where this does not compile (a class that needs UTF), the UTF expression serves all texts.
    impl->ascii_code = compile_text(pattern, error, at, PCRE2_UTF | PCRE2_UCP);
  }
  pcre2_compile_context_free(context);
  if (!impl->code) return fail("Invalid regular expression: " + pcre2_message(error));
  // Without JIT (a system that refuses executable memory) the interpreter still matches.
  (void)pcre2_jit_compile(impl->code.get(), PCRE2_JIT_COMPLETE);
  if (impl->ascii_code) (void)pcre2_jit_compile(impl->ascii_code.get(), PCRE2_JIT_COMPLETE);

  if (!options.regex && !options.whole_word) {
    if (options.match_case) {
      impl->mode = Mode::kExact;
      impl->needle = options.query;
    } else if (is_ascii(options.query)) {
      impl->mode = Mode::kFolded;
      impl->needle = LowerCaser().lower(options.query);
    }
  }
  if (impl->mode != Mode::kPattern && impl->needle.find('\n') != std::string::npos) {
    // A line never holds a line feed; the expression finds nothing either.
    impl->mode = Mode::kPattern;
  }
  if (impl->mode == Mode::kPattern) {
    std::string literal = options.regex             ? required_literal(options.query)
                          : is_ascii(options.query) ? options.query
                                                    : std::string();
    impl->required_case = options.match_case;
    impl->required = options.match_case ? literal : LowerCaser().lower(literal);
  }
  if (impl->regex && impl->replace) {
    // Refuse a replacement that names a group the expression lacks before any file is read.
    Status checked = check_replacement(impl->code.get(), *impl->replace);
    if (!checked) return std::move(checked).take_error();
  }
  return std::shared_ptr<const TextMatcher>(new TextMatcher(std::move(impl)));
}

Result<TextScan> TextMatcher::scan(std::string_view text, std::size_t keep,
                                   std::vector<TextMatch>& out) const {
  if (impl_->mode == Mode::kExact) return impl_->scan_literal(text, keep, out);
  if (impl_->mode == Mode::kFolded && is_ascii(text)) return impl_->scan_literal(text, keep, out);
  const std::string& required = impl_->required;
  if (!required.empty()) {
    if (impl_->required_case) {
      if (find_bytes(text, required) == std::string_view::npos) return TextScan{};
    } else if (is_ascii(text) && find_folded(text, required, 0) == std::string_view::npos) {
      // (In other texts a letter may match one outside ASCII, as "ſ" does "s".)
      return TextScan{};
    }
  }
  return impl_->scan_pattern(text, keep, out);
}

}  // namespace veltrane
