#pragma once

// Loads the window module (GTK and WebKit) only when a window is wanted, so headless runs start
// without those libraries.

#include "app/command_line.h"
#include "commands/command_table.h"

namespace veltrane {

// Loads the window module from beside the executable and runs the window; returns the exit
// status. A module that cannot be loaded is a start-up failure.
int load_and_run_window(const StartOptions& options, const AppContext& context);

}  // namespace veltrane
