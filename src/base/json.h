#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace veltrane {

// JSON values keep their members in insertion order: records are written in their defined order.
using Json = nlohmann::ordered_json;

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
