#pragma once

// Judging one request that reached the sign-in listener, and the page it gets back. No input or
// output happens here.

#include <optional>
#include <string>
#include <string_view>

namespace veltrane {

inline constexpr std::string_view kOAuthDonePage =
    "<h2>Veltrane Studio</h2><p>You may close this tab and return to the application.</p>";
inline constexpr std::string_view kOAuthRefusalPage = "<p>Invalid callback.</p>";

struct CallbackVerdict {
  bool is_callback = false;         // the target begins with "/callback?"
  std::optional<std::string> code;  // the code to store, when it is an accepted one
};

// Judges the bytes of the first read of a request: the target is the second white-space
// separated word, and the first "code=" parameter of its query decides.
CallbackVerdict judge_callback_request(std::string_view request_bytes);

// 0 to 2047 bytes of ASCII letters, digits and % - . _ ~
bool is_accepted_code(std::string_view code);

// The whole response (status line, headers, body) for a callback (done page) or anything else
// (refusal page).
std::string callback_response(bool is_callback);

}  // namespace veltrane
