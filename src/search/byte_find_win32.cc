// The C runtime has neither memmem nor memrchr: memchr finds the candidates for the needle's
// first byte and memcmp checks the rest.

#include <cstring>

#include "search/byte_find.h"

namespace veltrane {

std::size_t find_bytes(std::string_view text, std::string_view needle, std::size_t from) {
  if (from > text.size() || needle.size() > text.size() - from) return std::string_view::npos;
  if (needle.empty()) return from;
  const char* base = text.data();
  const char* last = base + (text.size() - needle.size());  // the last place it can start
  for (const char* p = base + from; p <= last; ++p) {
    p = static_cast<const char*>(std::memchr(p, needle[0], static_cast<std::size_t>(last - p) + 1));
    if (p == nullptr) break;
    if (std::memcmp(p + 1, needle.data() + 1, needle.size() - 1) == 0) {
      return static_cast<std::size_t>(p - base);
    }
  }
  return std::string_view::npos;
}

std::size_t find_last_byte(std::string_view text, char byte, std::size_t end) {
  if (end > text.size()) end = text.size();
  for (std::size_t i = end; i > 0; --i) {
    if (text[i - 1] == byte) return i - 1;
  }
  return std::string_view::npos;
}

}  // namespace veltrane
