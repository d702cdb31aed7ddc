#include "auth/auth_commands.h"

#include "auth/oauth_listener.h"

namespace veltrane {

void register_auth_commands(CommandTable& table) {
  table.add(
      {"oauth_start", {}, Lane::kImmediate, [](const Args&, const AppContext&) -> Result<Json> {
         auto address = oauth_start();
         if (!address) return std::move(address).take_error();
         return Json(std::move(address).value());
       }});
  table.add(
      {"oauth_poll", {}, Lane::kImmediate, [](const Args&, const AppContext&) -> Result<Json> {
         auto code = oauth_poll();
         if (!code) return Json(nullptr);
         return Json(std::move(*code));
       }});
}

}  // namespace veltrane
