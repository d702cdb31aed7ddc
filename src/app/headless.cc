#include "app/headless.h"

#include <iostream>

namespace veltrane {

int run_headless(Dispatcher& dispatcher, const std::string& command,
                 const std::optional<std::string>& arguments) {
  Json args = Json::object();
  if (arguments) {
    args = Json::parse(*arguments, nullptr, false);
    if (args.is_discarded()) {
      std::cerr << "The arguments are not valid JSON: " << *arguments << "\n";
      return 2;
    }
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
