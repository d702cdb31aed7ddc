#pragma once

// Full Unicode lower-casing for the case-insensitive search, with an ASCII fast path.

#include <string>
#include <string_view>

struct UCaseMap;

namespace veltrane {

// True when every byte is below 0x80.
bool is_ascii(std::string_view s);

// Lower-cases valid UTF-8 text by the full Unicode rules (root locale: one character may become
// several, a final sigma takes its final form). ASCII text takes a fast path; ICU only sees text
// that holds other characters. The output buffer is reused between calls.
class LowerCaser {
 public:
  LowerCaser();
  ~LowerCaser();
  LowerCaser(const LowerCaser&) = delete;
  LowerCaser& operator=(const LowerCaser&) = delete;

  // Replaces `out` with the lower-case form of `text`.
  void lower(std::string_view text, std::string& out) const;
  std::string lower(std::string_view text) const;

  // Lower-cases text known to be ASCII into out[0, text.size()).
  static void lower_ascii(std::string_view text, char* out);

 private:
  void lower_unicode(std::string_view text, std::string& out) const;
  UCaseMap* map_ = nullptr;
};

}  // namespace veltrane
