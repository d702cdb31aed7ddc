/*
 * Decides which folders a search enters and which files it takes, from two comma-separated glob
 * lists. The lists are split once at construction; each query then runs the patterns through a
 * recursive matcher. Patterns without a slash are held against the last name only, others against
 * the whole relative path. Folders must be asked about on the way down, because the file check
 * does not look for excluded parent folders.
 */
#include "search/path_globs.h"

#include "base/utf8.h"

namespace veltrane {
namespace {

std::vector<std::string> split_patterns(std::string_view list) {
  std::vector<std::string> patterns;
  std::size_t start = 0;
  // Runs once for an empty list too, but the empty pattern is dropped, so the result is empty. "
  // src/ , ./lib" gives "src" and "lib".
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string_view pattern = utf8::trim_whitespace(list.substr(start, comma - start));
    if (pattern.starts_with("./")) pattern.remove_prefix(2);
    while (pattern.starts_with("/")) pattern.remove_prefix(1);
    while (pattern.size() > 1 && pattern.ends_with("/")) pattern.remove_suffix(1);
    if (!pattern.empty()) patterns.emplace_back(pattern);
    start = comma + 1;
  }
  return patterns;
}

// One character of a set "[…]" at glob[g] (just after "["); returns whether `c` is in it and
// moves g past "]". A set without "]" is taken as the character "[".
bool in_set(std::string_view glob, std::size_t& g, char c, bool& valid) {
  std::size_t i = g;
  bool negate = i < glob.size() && (glob[i] == '!' || glob[i] == '^');
  if (negate) ++i;
  bool found = false;
  bool first = true;
  // A "]" right after the opening, or after the negation sign, is a member and not the end: "[]a]"
  // holds "]" and "a".
  while (i < glob.size() && (glob[i] != ']' || first)) {
    first = false;
    char low = glob[i];
    char high = low;
    // In "[a-c]" the range runs from a to c; in "[a-]" the "-" stands before the closing bracket
    // and so is an ordinary member.
    if (i + 2 < glob.size() && glob[i + 1] == '-' && glob[i + 2] != ']') {
      high = glob[i + 2];
      i += 2;
    }
    if (c >= low && c <= high) found = true;
    ++i;
  }
  valid = i < glob.size();
  if (!valid) return false;
  g = i + 1;
  return found != negate;
}

// Matches the rest of the glob against the rest of the text, both to their very ends. Stars try
// each possible length, shortest first, by calling this function again; other characters advance
// in the loop.
bool match_from(std::string_view glob, std::size_t g, std::string_view text, std::size_t t) {
  while (g < glob.size()) {
    char p = glob[g];
    if (p == '*') {
      bool across = g + 1 < glob.size() && glob[g + 1] == '*';
      if (across) {
        std::size_t next = g + 2;
        // "**/" also matches no folder at all.
        if (next < glob.size() && glob[next] == '/') {
          if (match_from(glob, next + 1, text, t)) return true;
        }
        for (std::size_t k = t; k <= text.size(); ++k) {
          if (match_from(glob, next, text, k)) return true;
        }
        return false;
      }
      for (std::size_t k = t; k <= text.size(); ++k) {
        if (match_from(glob, g + 1, text, k)) return true;
        if (k < text.size() && text[k] == '/') break;
      }
      return false;
    }
    if (t >= text.size()) return false;
    if (p == '?') {
      if (text[t] == '/') return false;
      // One character, however many bytes it takes.
      ++t;
      while (t < text.size() && (static_cast<unsigned char>(text[t]) & 0xC0) == 0x80) ++t;
      ++g;
      continue;
    }
    if (p == '[') {
      std::size_t next = g + 1;
      bool valid = true;
      bool hit = in_set(glob, next, text[t], valid);
      if (valid) {
        // Even a negated set such as "[!a]" does not take a slash.
        if (!hit || text[t] == '/') return false;
        g = next;
        ++t;
        continue;
      }
    }
    // An unclosed "[" also arrives here and is compared as an ordinary character.
    if (p != text[t]) return false;
    ++g;
    ++t;
  }
  return t == text.size();
}

std::string_view last_name(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Whether a pattern takes `relative` itself: by name, or by the whole path.
bool pattern_takes(const std::string& pattern, std::string_view relative) {
  if (pattern.find('/') == std::string::npos) return glob_matches(pattern, last_name(relative));
  return glob_matches(pattern, relative);
}

// Whether a pattern takes `relative` or any folder on its way.
bool pattern_covers(const std::string& pattern, std::string_view relative) {
  for (std::size_t slash = relative.find('/'); slash != std::string_view::npos;
       slash = relative.find('/', slash + 1)) {
    if (pattern_takes(pattern, relative.substr(0, slash))) return true;
  }
  return pattern_takes(pattern, relative);
}

}  // namespace

bool glob_matches(std::string_view glob, std::string_view text) {
  return match_from(glob, 0, text, 0);
}

PathGlobs::PathGlobs(std::string_view include, std::string_view exclude)
    : include_(split_patterns(include)), exclude_(split_patterns(exclude)) {}

// Includes are not consulted, since a folder that matches none may still hold files that do.
bool PathGlobs::enter_folder(std::string_view relative) const {
  for (const auto& pattern : exclude_) {
    if (pattern_takes(pattern, relative)) return false;
  }
  return true;
}

// With "build" excluded, "build/x.o" is not refused here; enter_folder has to have declined
// "build" before. Excludes win over includes.
bool PathGlobs::take_file(std::string_view relative) const {
  for (const auto& pattern : exclude_) {
    if (pattern_takes(pattern, relative)) return false;
  }
  if (include_.empty()) return true;
  for (const auto& pattern : include_) {
    // Parent folders count for includes, so "src" takes "src/a/b.cc" through its prefix "src".
    if (pattern_covers(pattern, relative)) return true;
  }
  return false;
}

}  // namespace veltrane
