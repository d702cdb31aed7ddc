#pragma once

#include <nlohmann/json.hpp>

namespace veltrane {

// JSON values keep their members in insertion order: records are written in their defined order.
using Json = nlohmann::ordered_json;

}  // namespace veltrane
