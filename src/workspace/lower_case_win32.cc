// Lower-casing outside ASCII through the system's linguistic casing (LCMapStringEx with
// LCMAP_LINGUISTIC_CASING, invariant locale) in place of ICU, which Windows builds do without.
// It maps one UTF-16 unit to one: the few characters whose lower case is longer (U+0130) keep
// their one-unit form, and a final sigma is not told apart.

#include <windows.h>

#include "base/wide_text.h"
#include "workspace/lower_case.h"

namespace veltrane {

LowerCaser::LowerCaser() = default;

LowerCaser::~LowerCaser() = default;

void LowerCaser::lower_unicode(std::string_view text, std::string& out) const {
  std::wstring wide = to_wide(text);
  if (wide.empty()) {
    out.assign(text);
    return;
  }
  std::wstring lowered(wide.size(), L'\0');
  int written = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING,
                                wide.data(), static_cast<int>(wide.size()), lowered.data(),
                                static_cast<int>(lowered.size()), nullptr, nullptr, 0);
  if (written <= 0) {
    out.assign(text);
    return;
  }
  lowered.resize(static_cast<std::size_t>(written));
  out = from_wide(lowered);
}

}  // namespace veltrane
