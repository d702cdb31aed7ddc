/*
 * Finds a lower-case needle in text by filtering start positions in blocks and then confirming the
 * survivors in ascending order, so the first one confirmed is the leftmost match. Where SSE2 is
 * available, the block loop runs first and leaves its position in `i`. The plain loop goes on from
 * there, or does the whole search without SSE2.
 */
#include "workspace/folded_find.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veltrane {
namespace {

// One unsigned comparison covers both ends of the range: '@' gives -1, which becomes a huge number
// and fails, while 'Z' gives 25 and passes.
inline unsigned char ascii_lower(unsigned char c) {
  return static_cast<unsigned char>(c + ((static_cast<unsigned>(c - 'A') < 26u) ? 32 : 0));
}

// Compares ASCII text with a lower-case ASCII needle, ignoring the case of letters.
bool equals_folded(const char* text, const char* needle, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (ascii_lower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(needle[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::size_t find_folded(std::string_view text, std::string_view needle, std::size_t from) {
  const std::size_t length = needle.size();
  // The size test must come before the subtraction, which would wrap around for a text shorter
  // than the needle.
  if (length == 0 || text.size() < length || from > text.size() - length) {
    return std::string_view::npos;
  }
  const char* data = text.data();
  const std::size_t last_start = text.size() - length;  // the last position a match can start
  std::size_t i = from;
#if defined(__SSE2__)
  const auto first = static_cast<unsigned char>(needle[0]);
  const auto last = static_cast<unsigned char>(needle[length - 1]);
  // Setting 0x20 turns 'K' (0x4b) into 'k' (0x6b), but would turn '_' (0x5f) into 0x7f, so it is
  // set only for letters.
  auto fold_bit = [](unsigned char c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? 0x20 : 0);
  };
  const __m128i want_first = _mm_set1_epi8(static_cast<char>(first));
  const __m128i want_last = _mm_set1_epi8(static_cast<char>(last));
  const __m128i fold_first = _mm_set1_epi8(fold_bit(first));
  const __m128i fold_last = _mm_set1_epi8(fold_bit(last));
  // All 16 starts must be valid, which also keeps the tail load inside the text: with 20 bytes and
  // a needle of 5, the one block loads tail bytes 4 to 19.
  while (i + 16 <= last_start + 1) {
    __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + length - 1));
    __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(head, fold_first), want_first),
                                _mm_cmpeq_epi8(_mm_or_si128(tail, fold_last), want_last));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
    while (bits != 0) {
      std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(bits));
      if (equals_folded(data + at + 1, needle.data() + 1, length - 1)) return at;
      bits &= bits - 1;
    }
    i += 16;
  }
#endif
  for (; i <= last_start; ++i) {
    if (equals_folded(data + i, needle.data(), length)) return i;
  }
  return std::string_view::npos;
}

}  // namespace veltrane
