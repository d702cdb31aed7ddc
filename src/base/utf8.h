#pragma once

// UTF-8 helpers: validation, lossy decoding, counting and cutting by Unicode scalar values, and
// trimming Unicode white space.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace veltrane::utf8 {

// Length of the valid UTF-8 sequence that starts at s[i], or 0 when the bytes there do not start
// a valid sequence. Surrogates and overlong forms are invalid.
std::size_t valid_sequence_length(std::string_view s, std::size_t i);

bool is_valid(std::string_view s);

// Decodes bytes as UTF-8, replacing each maximal invalid subpart with U+FFFD (the substitution
// the Unicode standard recommends; a character cut in two becomes one U+FFFD).
std::string lossy(std::string_view s);

// Number of Unicode scalar values in valid UTF-8.
std::size_t count_scalars(std::string_view s);

// The first `limit` scalar values of valid UTF-8.
std::string_view truncate_scalars(std::string_view s, std::size_t limit);

// Removes leading and trailing characters with the Unicode White_Space property.
std::string_view trim_whitespace(std::string_view s);

// True for characters with the Unicode White_Space property.
bool is_whitespace(char32_t c);

// Decodes the scalar value at s[i] (valid UTF-8 assumed) and advances i.
char32_t decode_at(std::string_view s, std::size_t& i);

void append(std::string& out, char32_t c);

}  // namespace veltrane::utf8
