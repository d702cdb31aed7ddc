/*
 * Maps a status code and raw body to an answer or to the text shown to the user. Both decoders
 * parse the body first, so an unreadable body is reported as such even with an error status. They
 * then part ways: Ollama's members are type-checked and a wrong type is a failure, while Gemini's
 * are looked up leniently and a wrong type counts as missing.
 */
#include "ai/ai_reply.h"

#include <array>
#include <charconv>
#include <initializer_list>
#include <optional>

#include "ai/reason_phrase.h"
#include "base/utf8.h"

namespace veltrane {
namespace {

constexpr std::string_view kDecodePrefix = "error decoding response body: ";

bool is_success(long status) { return status >= 200 && status <= 299; }

// Names the JSON type for "invalid type" messages. The parser stores 5 as unsigned and -5 as
// signed, so both kinds share one name.
std::string json_type_text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer";
    case Json::value_t::number_float:
      return "floating point number";
    case Json::value_t::string:
      return "string";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

// An optional text member: absent and null are both "no text"; any other type is a decoding
// failure.
Result<std::optional<std::string>> optional_text_member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) {
    return fail(std::string(kDecodePrefix) + "invalid type: " + json_type_text(*it) +
                ", expected a string for `" + key + "`");
  }
  return std::optional<std::string>(it->get<std::string>());
}

// Follows an RFC 6901 pointer given as its reference tokens; nullptr when nothing is there.
const Json* follow(const Json& root, std::initializer_list<std::string_view> tokens) {
  // Walks down without copying, so the result points into `root` and is valid just as long. The
  // container decides how a token is read: "0" is an index in an array but a key in an object.
  const Json* at = &root;
  for (std::string_view token : tokens) {
    if (at->is_object()) {
      auto it = at->find(std::string(token));
      if (it == at->end()) return nullptr;
      at = &*it;
    } else if (at->is_array()) {
      // Array indices are decimal without leading zeros.
      if (token.empty() || (token.size() > 1 && token.front() == '0')) return nullptr;
      std::size_t index = 0;
      auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), index);
      // The whole token must be digits: "1x" stops early at `x`, and "-1" is refused because the
      // index is unsigned.
      if (error != std::errc() || end != token.data() + token.size()) return nullptr;
      if (index >= at->size()) return nullptr;
      at = &(*at)[index];
    } else {
      return nullptr;
    }
  }
  return at;
}

}  // namespace

Result<Json> parse_reply_body(std::string_view body) {
  auto parsed = parse_outside_json(utf8::lossy(body));
  if (!parsed) return fail(std::string(kDecodePrefix) + parsed.error());
  return parsed;
}

Result<std::string> decode_ollama_reply(long status, std::string_view body) {
  constexpr std::string_view kInvalid = "Неверный ответ Ollama: ";
  auto parsed = parse_reply_body(body);
  if (!parsed) return fail(std::string(kInvalid) + parsed.error());
  if (!parsed->is_object()) {
    return fail(std::string(kInvalid) + std::string(kDecodePrefix) +
                "invalid type: " + json_type_text(*parsed) + ", expected an object");
  }
  // Both members are checked before the status is looked at, so a 200 reply with `"error": 5`
  // fails even when `response` holds text.
  auto response = optional_text_member(*parsed, "response");
  if (!response) return fail(std::string(kInvalid) + response.error());
  auto error = optional_text_member(*parsed, "error");
  if (!error) return fail(std::string(kInvalid) + error.error());

  // A success without `response` yields an empty answer, not a failure.
  if (is_success(status)) return response->value_or("");
  if (error->has_value()) return fail(**error);
  return fail("Ollama: HTTP " + status_line_text(status));
}

Result<std::string> decode_gemini_reply(long status, std::string_view body) {
  auto parsed = parse_reply_body(body);
  if (!parsed) return fail("Некорректный ответ Gemini: " + parsed.error());

  if (is_success(status)) {
    const Json* text = follow(*parsed, {"candidates", "0", "content", "parts", "0", "text"});
    // The type test must come before get_ref, which throws when the value is not a string. Empty
    // text counts as no answer.
    if (text != nullptr && text->is_string() && !text->get_ref<const std::string&>().empty()) {
      return text->get<std::string>();
    }
    return fail("Gemini не вернул текст (проверь фильтры безопасности и лимиты)");
  }
  const Json* message = follow(*parsed, {"error", "message"});
  // A message such as `1` is not a string and gives the fallback text; an empty string is kept as
  // it is.
  std::string text = message != nullptr && message->is_string() ? message->get<std::string>()
                                                                : "Неизвестная ошибка";
  return fail("Gemini HTTP " + std::to_string(status) + ": " + text);
}

}  // namespace veltrane
