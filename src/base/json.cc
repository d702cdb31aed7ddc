#include "base/json.h"

namespace veltrane {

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
      if (number.find_first_of(".eE") == std::string::npos) number += ".0";
      return "invalid type: floating point `" + number + "`";
    }
    case Json::value_t::string:
      return "invalid type: string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array:
      return "invalid type: sequence";
    default:
      return "invalid type: map";
  }
}

}  // namespace veltrane
