#pragma once

// Byte searches for the matcher: the C library's memmem and memrchr where the system has them
// (byte_find_posix.cc), memchr and memcmp elsewhere (byte_find_win32.cc).

#include <cstddef>
#include <string_view>

namespace veltrane {

// The offset of the first `needle` in `text` at or after `from`, or npos. An empty needle is
// found at `from`.
std::size_t find_bytes(std::string_view text, std::string_view needle, std::size_t from = 0);

// The offset of the last `byte` in the first `end` bytes of `text`, or npos.
std::size_t find_last_byte(std::string_view text, char byte, std::size_t end);

}  // namespace veltrane
