// Feeds arbitrary bytes to the sign-in listener's request judging, as if they were the first read
// of a connection.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "auth/oauth_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  veltrane::CallbackVerdict verdict = veltrane::judge_callback_request(bytes);
  // Only a callback may store a code, and only an accepted one.
  if (verdict.code && (!verdict.is_callback || !veltrane::is_accepted_code(*verdict.code))) {
    std::abort();
  }
  // A stored code came from the request itself.
  if (verdict.code && bytes.find(*verdict.code) == std::string_view::npos) std::abort();
  return 0;
}
