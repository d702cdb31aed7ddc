#include "workspace/lower_case.h"

#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include <climits>
#include <cstdint>
#include <cstring>

namespace veltrane {

bool is_ascii(std::string_view s) {
  const char* p = s.data();
  std::size_t n = s.size();
  std::uint64_t high = 0;
  while (n >= 32) {
    std::uint64_t w[4];
    std::memcpy(w, p, sizeof w);
    high |= w[0] | w[1] | w[2] | w[3];
    p += 32;
    n -= 32;
  }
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

LowerCaser::LowerCaser() {
  UErrorCode status = U_ZERO_ERROR;
  map_ = ucasemap_open("", 0, &status);
  if (U_FAILURE(status)) map_ = nullptr;
}

LowerCaser::~LowerCaser() {
  if (map_ != nullptr) ucasemap_close(map_);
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

void LowerCaser::lower_unicode(std::string_view text, std::string& out) const {
  if (map_ == nullptr || text.size() > static_cast<std::size_t>(INT32_MAX / 3)) {
    out.assign(text);
    return;
  }
  auto length = static_cast<int32_t>(text.size());
  // Lower-casing rarely grows UTF-8 text; one retry covers the cases that do.
  if (out.size() < text.size() + 16) out.resize(text.size() + 16);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = ucasemap_utf8ToLower(map_, out.data(), static_cast<int32_t>(out.size()),
                                           text.data(), length, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(written));
      continue;
    }
    if (U_FAILURE(status)) break;
    out.resize(static_cast<std::size_t>(written));
    return;
  }
  out.assign(text);
}

}  // namespace veltrane
