#pragma once

// Case-insensitive search of ASCII text for an ASCII needle, sixteen positions at a time.

#include <cstddef>
#include <string_view>

namespace veltrane {

// Offset of the first occurrence of a lower-case ASCII needle in ASCII text at or after `from`,
// letters compared case-insensitively; npos when there is none. Sixteen positions are tested at
// a time against the needle's first and last bytes before a candidate is compared in full.
std::size_t find_folded(std::string_view text, std::string_view needle, std::size_t from);

}  // namespace veltrane
