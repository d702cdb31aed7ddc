// Feeds an arbitrary status code and body to the Ollama and Gemini reply decoding. The first two
// bytes choose the status code; the rest is the body.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ai/ai_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const long status = static_cast<long>((data[0] << 8 | data[1]) % 1000);
  std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);

  auto ollama = veltrane::decode_ollama_reply(status, body);
  auto gemini = veltrane::decode_gemini_reply(status, body);
  // A Gemini answer is never empty; a failure is never an empty text unless the server said so.
  if (gemini.ok() && gemini->empty()) std::abort();
  if (!gemini.ok() && gemini.error().empty()) std::abort();
  return 0;
}
