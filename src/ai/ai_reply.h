#pragma once

// Turning what an AI service sent back (status code and body bytes) into the answer or the
// user's error text. No input or output happens here.

#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace veltrane {

// Parses a reply body as JSON after replacing invalid UTF-8 with U+FFFD. The error is the
// decoder's own description, e.g. "error decoding response body: syntax error while parsing
// value - invalid literal; last read: '<' at line 1, column 1".
Result<Json> parse_reply_body(std::string_view body);

// Ollama's generate reply: the answer for a success status, otherwise the server's `error` or
// "Ollama: HTTP " + code and reason phrase. A body that is not the expected JSON gives
// "Неверный ответ Ollama: " + the decoder's description, whatever the status.
Result<std::string> decode_ollama_reply(long status, std::string_view body);

// Gemini's generateContent reply: the first text part of the first candidate for a success
// status, otherwise "Gemini HTTP " + code + ": " + the service's message. A body that is not JSON
// gives "Некорректный ответ Gemini: " + the decoder's description, whatever the status.
Result<std::string> decode_gemini_reply(long status, std::string_view body);

}  // namespace veltrane
