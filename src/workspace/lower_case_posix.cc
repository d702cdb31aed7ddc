// Lower-casing outside ASCII through ICU's case map (root locale).

#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include <climits>
#include <cstdint>

#include "workspace/lower_case.h"

namespace veltrane {

LowerCaser::LowerCaser() {
  UErrorCode status = U_ZERO_ERROR;
  map_ = ucasemap_open("", 0, &status);
  // A null map is not reported; lower_unicode then returns text unchanged.
  if (U_FAILURE(status)) map_ = nullptr;
}

LowerCaser::~LowerCaser() {
  if (map_ != nullptr) ucasemap_close(map_);
}

void LowerCaser::lower_unicode(std::string_view text, std::string& out) const {
  // ICU takes int32_t lengths. The limit keeps the text's length, and even three times that,
  // within range.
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
      // On overflow ICU returns the full length needed, so the second attempt has a large enough
      // buffer.
      out.resize(static_cast<std::size_t>(written));
      continue;
    }
    if (U_FAILURE(status)) break;
    // The buffer may be longer than the result, from the spare 16 bytes or an earlier call, so it
    // is cut to what was written.
    out.resize(static_cast<std::size_t>(written));
    return;
  }
  // A failed attempt may have left partial output in `out`, so the original text replaces it.
  out.assign(text);
}

}  // namespace veltrane
