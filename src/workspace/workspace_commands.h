#pragma once

// Registers the file, project, search, entry, runner and add-on commands on their lanes.

#include "commands/command_table.h"

namespace veltrane {

// Files, project tree and search, entries, the command runner and the add-ons.
void register_workspace_commands(CommandTable& table);

}  // namespace veltrane
