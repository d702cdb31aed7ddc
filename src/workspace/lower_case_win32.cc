// Lower-casing outside ASCII through the system's linguistic casing (LCMapStringEx with
// LCMAP_LINGUISTIC_CASING, invariant locale) in place of ICU, which Windows builds do without.
// It maps one UTF-16 unit to one: the few characters whose lower case is longer (U+0130) keep
// their one-unit form. The system knows no context, so the final sigma is told apart here by
// Unicode's Final_Sigma rule.

#include <windows.h>

#include "base/wide_text.h"
#include "workspace/lower_case.h"

namespace veltrane {
namespace {

constexpr wchar_t kCapitalSigma = 0x03A3;
constexpr wchar_t kFinalSigma = 0x03C2;

bool is_cased(wchar_t c) {
  WORD type = 0;
  return ::GetStringTypeW(CT_CTYPE1, &c, 1, &type) && (type & (C1_UPPER | C1_LOWER)) != 0;
}

// Apostrophes, word-inner punctuation and combining marks, which the rule looks through.
bool is_case_ignorable(wchar_t c) {
  if (c == L'\'' || c == L'.' || c == L':' || c == 0x00B7 || c == 0x2019 || c == 0x00AD)
    return true;
  WORD type = 0;
  return ::GetStringTypeW(CT_CTYPE3, &c, 1, &type) && (type & C3_NONSPACING) != 0;
}

// A capital sigma that ends a word (a cased letter before it, none after it) becomes final.
void apply_final_sigma(const std::wstring& text, std::wstring& lowered) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kCapitalSigma) continue;
    std::size_t before = i;
    while (before > 0 && is_case_ignorable(text[before - 1])) --before;
    if (before == 0 || !is_cased(text[before - 1])) continue;
    std::size_t after = i + 1;
    while (after < text.size() && is_case_ignorable(text[after])) ++after;
    if (after < text.size() && is_cased(text[after])) continue;
    lowered[i] = kFinalSigma;
  }
}

}  // namespace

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
  if (lowered.size() == wide.size()) apply_final_sigma(wide, lowered);
  out = from_wide(lowered);
}

}  // namespace veltrane
