#pragma once

// Registers the four Git commands on Git's own serial lane.

#include "commands/command_table.h"

namespace veltrane {

// Git: overview, diff, stage and commit.
void register_git_commands(CommandTable& table);

}  // namespace veltrane
