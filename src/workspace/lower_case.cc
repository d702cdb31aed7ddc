/*
 * Tests text for bytes outside ASCII and picks the way to lower-case it: ASCII text is converted
 * byte by byte at the same length, anything else goes to lower_unicode, which is defined per
 * platform.
 */
#include "workspace/lower_case.h"

#include <cstdint>
#include <cstring>

namespace veltrane {

bool is_ascii(std::string_view s) {
  const char* p = s.data();
  std::size_t n = s.size();
  std::uint64_t high = 0;
  while (n >= 32) {
    std::uint64_t w[4];
    // memcpy allows the load from any address, as `p` need not be aligned.
    std::memcpy(w, p, sizeof w);
    high |= w[0] | w[1] | w[2] | w[3];
    p += 32;
    n -= 32;
  }
  // The top bit of a byte is set only from 0x80 up, so one mask after the loop serves all the
  // blocks gathered.
  high &= 0x8080808080808080ULL;
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    high |= w & 0x8080808080808080ULL;
    p += 8;
    n -= 8;
  }
  unsigned char tail = 0;
  for (std::size_t i = 0; i < n; ++i) tail |= static_cast<unsigned char>(p[i]);
  return high == 0 && (tail & 0x80) == 0;
}

void LowerCaser::lower_ascii(std::string_view text, char* out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    out[i] = static_cast<char>(c + ((static_cast<unsigned>(c - 'A') < 26u) ? 32 : 0));
  }
}

void LowerCaser::lower(std::string_view text, std::string& out) const {
  if (is_ascii(text)) {
    out.resize(text.size());
    lower_ascii(text, out.data());
    return;
  }
  lower_unicode(text, out);
}

std::string LowerCaser::lower(std::string_view text) const {
  std::string out;
  lower(text, out);
  return out;
}

}  // namespace veltrane
