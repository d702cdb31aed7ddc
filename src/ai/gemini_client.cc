/*
 * Sends one prompt to Gemini and returns its text or a user-facing error. gemini_chat refuses bad
 * input before any network use, then builds the address, body and key header, posts them, and
 * passes a complete exchange to decode_gemini_reply. Failures on the way are worded by the stage
 * they reached.
 */
#include "ai/gemini_client.h"

#include <array>
#include <cstdlib>

#include "ai/ai_reply.h"
#include "ai/http_transport.h"
#include "base/json.h"
#include "base/utf8.h"

namespace veltrane {
namespace {

// Counted in bytes, not characters: a Cyrillic letter takes two in UTF-8, so 60000 of them reach
// the limit.
constexpr std::size_t kPromptLimit = 120000;
constexpr std::array<std::string_view, 3> kModels = {"gemini-2.5-flash", "gemini-2.5-pro",
                                                     "gemini-2.0-flash"};
constexpr std::string_view kConnectionError = "Ошибка соединения с Gemini: ";

// A header value may hold visible characters, spaces and tabs; control characters (CR and LF
// above all, which would start a new header line) may not.
bool valid_header_value(std::string_view value) {
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and fail
  // the `< 0x20` test.
  for (unsigned char c : value) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

// Overwrites a string that held the key before it is released.
void wipe(std::string& secret) {
  // Writes through a volatile pointer may not be optimised away, as plain writes to a string about
  // to be discarded could be.
  volatile char* bytes = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
  secret.clear();
}

}  // namespace

GeminiOptions gemini_options_from_environment() {
  GeminiOptions options;
  if (const char* base = std::getenv("VELTRANE_GEMINI_BASE_URL"); base != nullptr) {
    std::string_view value = utf8::trim_whitespace(base);
    if (!value.empty()) options.base_url = std::string(value);
  }
  return options;
}

std::string gemini_endpoint(std::string_view base_url, std::string_view model) {
  while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
  std::string url(base_url);
  url += "/v1beta/models/";
  url += model;
  url += ":generateContent";
  return url;
}

std::string gemini_request_body(const std::string& prompt) {
  Json part = Json::object();
  part["text"] = prompt;
  Json content = Json::object();
  // Json::array guarantees a one-element array; a bare `{part}` can be taken as a copy of `part`.
  content["parts"] = Json::array({part});
  content["role"] = "user";
  Json config = Json::object();
  config["maxOutputTokens"] = 4096;
  config["temperature"] = 0.35;
  Json body = Json::object();
  body["contents"] = Json::array({content});
  body["generationConfig"] = config;
  return body.dump();
}

Result<std::string> gemini_chat(const std::string& api_key, const std::string& model,
                                const std::string& prompt, const GeminiOptions& options) {
  // A view into `api_key`, without the whitespace that pasting often adds.
  std::string_view key = utf8::trim_whitespace(api_key);
  if (key.empty()) return fail("Добавь Google Gemini API key");
  bool known_model = false;
  // The match is exact: case and surrounding spaces count.
  for (std::string_view allowed : kModels) known_model = known_model || model == allowed;
  if (!known_model) return fail("Недопустимая модель Gemini");
  if (prompt.size() > kPromptLimit) return fail("Слишком длинный запрос");

  // Checked before anything is sent: such a key would break the request apart on the wire.
  if (!valid_header_value(key)) {
    return fail(std::string(kConnectionError) +
                "the API key contains characters that cannot stand in an HTTP header "
                "(line breaks or other control characters)");
  }

  HttpPost post{
      gemini_endpoint(options.base_url, model), {}, gemini_request_body(prompt), options.timeout};
  post.headers.push_back("x-goog-api-key: " + std::string(key));
  HttpExchange exchange = http_post(post);
  // Done before the stages are examined, so the header copy is cleared on the error returns too.
  wipe(post.headers.back());

  // A setup failure is passed on without the connection prefix. A body that broke off gets the
  // same prefix as one that could not be decoded.
  switch (exchange.stage) {
    case HttpStage::kSetup:
      return fail(exchange.error_text);
    case HttpStage::kRequest:
      return fail(std::string(kConnectionError) + exchange.error_text);
    case HttpStage::kBody:
      return fail("Некорректный ответ Gemini: " + exchange.error_text);
    case HttpStage::kComplete:
      break;
  }
  return decode_gemini_reply(exchange.status, exchange.body);
}

}  // namespace veltrane
