#pragma once

// watch_folder_start {root}: a stream of the changes made in the open folder (see
// watch/folder_watcher.h).

#include "commands/command_table.h"

namespace veltrane {

void register_watch_commands(CommandTable& table);

}  // namespace veltrane
