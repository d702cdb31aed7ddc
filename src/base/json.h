#pragma once

// The JSON type of the back end and the one way to parse JSON that comes from outside the program,
// with its nesting limit.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace veltrane {

// JSON values keep their members in insertion order: records are written in their defined order.
using Json = nlohmann::ordered_json;

// JSON from outside the program (service replies, the page's messages, command-line arguments,
// add-on files) is nested at most this deep. Deeper values are refused before they are parsed:
// growing an ordered object copies its members, and that copy recurses once per level.
inline constexpr std::size_t kJsonNestingLimit = 256;

// True when arrays and objects in `text` nest deeper than `limit` (brackets inside strings do not
// count). Only looks at brackets; the text need not be valid JSON.
bool json_nesting_exceeds(std::string_view text, std::size_t limit = kJsonNestingLimit);

// The error text for a value nested deeper than kJsonNestingLimit.
std::string json_nesting_text();

// Parses JSON from outside the program: refuses nesting deeper than kJsonNestingLimit, then
// parses. The error is json_nesting_text() or the parser's own description without its tag, e.g.
// "syntax error while parsing value - invalid literal; last read: '<' at line 1, column 1".
// `callback` is nlohmann's parser callback, called as the parser goes.
Result<Json> parse_outside_json(std::string_view text,
                                const Json::parser_callback_t& callback = nullptr);

// The decoder's description of a value of the wrong type, e.g. "invalid type: integer `5`" or
// "invalid type: string \"x\"", followed by the caller's ", expected …".
std::string unexpected_json_text(const Json& value);

// A list of records, each written by the `to_json` of its own type.
template <class Record>
Json to_json(const std::vector<Record>& records) {
  Json list = Json::array();
  for (const auto& record : records) list.push_back(to_json(record));
  return list;
}

}  // namespace veltrane
