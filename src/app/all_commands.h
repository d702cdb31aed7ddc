#pragma once

// Builds the one command table the page and `--invoke` share: every area registers its commands
// here.

#include "commands/command_table.h"

namespace veltrane {

// The table of every command the page may call.
CommandTable build_command_table();

}  // namespace veltrane
