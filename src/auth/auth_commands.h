#pragma once

#include "commands/command_table.h"

namespace veltrane {

// The loopback sign-in listener.
void register_auth_commands(CommandTable& table);

}  // namespace veltrane
