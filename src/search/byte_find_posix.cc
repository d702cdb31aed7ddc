/*
 * Finds byte strings and single bytes through the C library's memmem and memrchr, turning the
 * pointers they return into offsets from the start of the text.
 */
#include <cstring>

#include "search/byte_find.h"

namespace veltrane {

std::size_t find_bytes(std::string_view text, std::string_view needle, std::size_t from) {
  // Without this the unsigned subtraction below would wrap to a huge length; `from` equal to the
  // size is allowed and leaves an empty range.
  if (from > text.size()) return std::string_view::npos;
  const void* found =
      ::memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
  return found ? static_cast<const char*>(found) - text.data() : std::string_view::npos;
}

std::size_t find_last_byte(std::string_view text, char byte, std::size_t end) {
  if (end > text.size()) end = text.size();
  const void* found = end == 0 ? nullptr : ::memrchr(text.data(), byte, end);
  return found ? static_cast<const char*>(found) - text.data() : std::string_view::npos;
}

}  // namespace veltrane
