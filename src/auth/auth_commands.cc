#include "auth/auth_commands.h"

namespace veltrane {

void register_auth_commands(CommandTable& /*table*/) {}

}  // namespace veltrane
