#include "app/headless.h"

#include <iostream>
#include <utility>

namespace veltrane {

int run_headless(Dispatcher& dispatcher, const std::string& command,
                 const std::optional<std::string>& arguments) {
  Json args = Json::object();
  if (arguments) {
    auto parsed = parse_outside_json(*arguments);
    if (!parsed) {
      std::cerr << "The arguments are not valid JSON: "
                << (parsed.error() == json_nesting_text() ? parsed.error() : *arguments) << "\n";
      return 2;
    }
    args = std::move(*parsed);
    if (!args.is_object()) {
      std::cerr << "The arguments must be a JSON object, for example '{\"path\":\"/tmp/a.txt\"}'\n";
      return 2;
    }
  }
  Result<Json> reply = dispatcher.call(command, args);
  if (!reply) {
    std::cerr << reply.error() << "\n";
    return 1;
  }
  std::cout << reply->dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
  return 0;
}

}  // namespace veltrane
