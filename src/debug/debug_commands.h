#pragma once

#include "commands/command_table.h"

namespace veltrane {

// debug_adapters, debug_start (a stream of the adapter's messages) and debug_send.
void register_debug_commands(CommandTable& table);

}  // namespace veltrane
