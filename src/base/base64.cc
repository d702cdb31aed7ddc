/*
 * Turns bytes into Base64 text, three bytes to four digits, with a last group of one or two bytes
 * padded.
 */
#include "base/base64.h"

#include <cstdint>

namespace veltrane {

std::string base64_encode(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t group = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) |
                          std::uint8_t(bytes[i + 2]);
    text += kDigits[(group >> 18) & 63];
    text += kDigits[(group >> 12) & 63];
    text += kDigits[(group >> 6) & 63];
    text += kDigits[group & 63];
  }
  if (std::size_t rest = bytes.size() - i; rest > 0) {
    // The absent bytes count as zero bits: a lone M (77) gives digits 19 and 16, so TQ==.
    std::uint32_t group = std::uint8_t(bytes[i]) << 16;
    if (rest == 2) group |= std::uint8_t(bytes[i + 1]) << 8;
    text += kDigits[(group >> 18) & 63];
    text += kDigits[(group >> 12) & 63];
    text += rest == 2 ? kDigits[(group >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

}  // namespace veltrane
