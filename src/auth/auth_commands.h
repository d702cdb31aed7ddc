#pragma once

// Registers the sign-in listener's commands, `oauth_start` and `oauth_poll`, which answer at once.

#include "commands/command_table.h"

namespace veltrane {

// The loopback sign-in listener.
void register_auth_commands(CommandTable& table);

}  // namespace veltrane
