/*
 * Checks, repairs, measures and trims UTF-8 text byte by byte. Validation and repair share one
 * strict check of a sequence, built from the length its lead byte promises and the range allowed
 * for its second byte. Counting, cutting, decoding and trimming skip that check and rely on valid
 * input, so bytes of unknown origin should go through is_valid or lossy first. The functions that
 * return a view point into the caller's text, which must outlive the result.
 */
#include "base/utf8.h"

namespace veltrane::utf8 {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bounds of the second byte for a lead byte, per the table of well-formed sequences.
bool second_byte_ok(unsigned char lead, unsigned char second) {
  // These four leads narrow the range of the second byte: E0 and F0 to exclude overlong forms, ED
  // to exclude the surrogates U+D800 to U+DFFF, F4 to stay within U+10FFFF.
  switch (lead) {
    case 0xE0:
      return second >= 0xA0 && second <= 0xBF;
    case 0xED:
      return second >= 0x80 && second <= 0x9F;
    case 0xF0:
      return second >= 0x90 && second <= 0xBF;
    case 0xF4:
      return second >= 0x80 && second <= 0x8F;
    default:
      return is_continuation(second);
  }
}

// Returns 0 for bytes that can't begin a sequence: continuation bytes, C0 and C1 (overlong only)
// and F5 and above (beyond U+10FFFF).
std::size_t expected_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Length of the longest prefix at s[i] that could start a valid sequence (at least 1).
std::size_t maximal_subpart(std::string_view s, std::size_t i) {
  // Requires i < s.size(). For E2 82 followed by "x" the result is 2, so one mark replaces both
  // bytes; for ED A0 80 it is 1, as A0 is out of range after ED.
  auto lead = static_cast<unsigned char>(s[i]);
  std::size_t need = expected_length(lead);
  if (need <= 1) return 1;
  std::size_t n = 1;
  if (i + n < s.size() && second_byte_ok(lead, static_cast<unsigned char>(s[i + n]))) {
    ++n;
    while (n < need && i + n < s.size() && is_continuation(static_cast<unsigned char>(s[i + n]))) {
      ++n;
    }
  }
  return n;
}

}  // namespace

std::size_t valid_sequence_length(std::string_view s, std::size_t i) {
  auto lead = static_cast<unsigned char>(s[i]);
  std::size_t need = expected_length(lead);
  // Checked before any later byte is read, so a sequence cut off by the end of the text is invalid
  // and never read past.
  if (need == 0 || i + need > s.size()) return 0;
  if (need == 1) return 1;
  if (!second_byte_ok(lead, static_cast<unsigned char>(s[i + 1]))) return 0;
  for (std::size_t k = 2; k < need; ++k) {
    if (!is_continuation(static_cast<unsigned char>(s[i + k]))) return 0;
  }
  return need;
}

bool is_valid(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = valid_sequence_length(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string lossy(std::string_view s) {
  std::string out;
  // Exact for valid text; each replacement takes three bytes, so damaged text may grow beyond it.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t start = i;
    // Runs over the longest valid stretch so that it is copied in one piece. The loop stops at the
    // end or at the first bad byte.
    while (i < s.size()) {
      if (static_cast<unsigned char>(s[i]) < 0x80) {
        ++i;
        continue;
      }
      std::size_t n = valid_sequence_length(s, i);
      if (n == 0) break;
      i += n;
    }
    out.append(s.substr(start, i - start));
    if (i < s.size()) {
      out.append(kReplacement);
      // Advances by at least 1, which guarantees that the outer loop ends.
      i += maximal_subpart(s, i);
    }
  }
  return out;
}

std::size_t count_scalars(std::string_view s) {
  std::size_t count = 0;
  for (char c : s) {
    // Each character has exactly one byte that is not a continuation, so "жёлтый" counts 6 in 12
    // bytes.
    if (!is_continuation(static_cast<unsigned char>(c))) ++count;
  }
  return count;
}

std::string_view truncate_scalars(std::string_view s, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!is_continuation(static_cast<unsigned char>(s[i]))) {
      // Cuts at the start of the character after the last one kept, so that one keeps all its
      // bytes. With "жёлтый" and limit 2 the cut is at byte 4; limit 0 gives an empty view.
      if (count == limit) return s.substr(0, i);
      ++count;
    }
  }
  return s;
}

bool is_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

char32_t decode_at(std::string_view s, std::size_t& i) {
  auto lead = static_cast<unsigned char>(s[i]);
  std::size_t n = expected_length(lead);
  // A lone or cut-off lead gives its own byte value and moves on by one, so callers' loops always
  // advance.
  if (n <= 1 || i + n > s.size()) {
    ++i;
    return lead;
  }
  // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. D0 B6
  // gives 0x10, then 0x10 << 6 | 0x36 = 0x436.
  char32_t c = lead & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return c;
}

// `c` must be a Unicode scalar value, as nothing is checked here. U+20AC takes the three-byte
// branch and becomes E2 82 AC.
void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string_view trim_whitespace(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t next = begin;
    if (!is_whitespace(decode_at(s, next))) break;
    begin = next;
  }
  std::size_t end = s.size();
  // Text made only of white space leaves `begin` at the end, so this loop doesn't run and the
  // result is empty.
  while (end > begin) {
    // Steps back over continuation bytes to the lead of the last character, never before `begin`,
    // and decodes it from there.
    std::size_t start = end - 1;
    while (start > begin && is_continuation(static_cast<unsigned char>(s[start]))) --start;
    std::size_t probe = start;
    if (!is_whitespace(decode_at(s, probe))) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

}  // namespace veltrane::utf8
