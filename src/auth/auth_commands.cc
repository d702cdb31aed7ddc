/*
 * Connects the two sign-in commands to the listener's functions.
 */
#include "auth/auth_commands.h"

#include "auth/oauth_listener.h"

namespace veltrane {

void register_auth_commands(CommandTable& table) {
  table.add(
      {"oauth_start", {}, Lane::kImmediate, [](const Args&, const AppContext&) -> Result<Json> {
         return to_reply(oauth_start());
       }});
  table.add(
      {"oauth_poll", {}, Lane::kImmediate, [](const Args&, const AppContext&) -> Result<Json> {
         auto code = oauth_poll();
         // Having no code is a successful null reply, not an error, so the caller can simply poll
         // again.
         if (!code) return Json(nullptr);
         return Json(std::move(*code));
       }});
}

}  // namespace veltrane
