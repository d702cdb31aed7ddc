/*
 * Parses JSON text from outside the program and words the errors for it. A text first goes through
 * a bracket scan, and the parser runs only if the nesting stays within the limit; a standard
 * exception from the parse is caught here and becomes a failed Result. The description of a
 * wrongly typed value works on JSON that is already parsed.
 */
#include "base/json.h"

#include <exception>

namespace veltrane {
namespace {

// nlohmann's messages start with "[json.exception.parse_error.101] "; the user sees the rest.
std::string without_exception_tag(std::string_view message) {
  if (!message.empty() && message.front() == '[') {
    // Without a closing "] " the message is returned whole, so an unexpected format loses nothing.
    auto end = message.find("] ");
    if (end != std::string_view::npos) message.remove_prefix(end + 2);
  }
  return std::string(message);
}

}  // namespace

bool json_nesting_exceeds(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character cannot end the string
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // Counted before the comparison, so a depth equal to the limit passes: with 256, the 257th
      // open bracket returns true.
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Reached only above zero, since the unsigned depth would wrap to a huge value on a stray
      // closer.
      --depth;
    }
  }
  return false;
}

std::string json_nesting_text() {
  return "JSON nested deeper than " + std::to_string(kJsonNestingLimit) + " levels";
}

Result<Json> parse_outside_json(std::string_view text, const Json::parser_callback_t& callback) {
  // Must come before the parse; `callback` is not called at all for a text refused here.
  if (json_nesting_exceeds(text)) return fail(json_nesting_text());
  try {
    return Json::parse(text.begin(), text.end(), callback);
  } catch (const std::exception& e) {
    return fail(without_exception_tag(e.what()));
  }
}

std::string unexpected_json_text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "invalid type: null";
    case Json::value_t::boolean:
      return std::string("invalid type: boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "invalid type: integer `" + value.dump() + "`";
    case Json::value_t::number_float: {
      std::string number = value.dump();
      // Keeps a float from reading like an integer; `5.0` and `1e+30` already show what they are
      // and stay unchanged.
      if (number.find_first_of(".eE") == std::string::npos) number += ".0";
      return "invalid type: floating point `" + number + "`";
    }
    case Json::value_t::string:
      // The `replace` handler puts U+FFFD for invalid UTF-8, where the default one would throw
      // while an error is being described.
      return "invalid type: string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array:
      return "invalid type: sequence";
    default:
      return "invalid type: map";
  }
}

}  // namespace veltrane
