#pragma once

#include "commands/command_table.h"

namespace veltrane {

// The table of every command the page may call.
CommandTable build_command_table();

}  // namespace veltrane
