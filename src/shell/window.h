#pragma once

// The main window: a GTK window hosting the web view that shows the page.

#include "app/command_line.h"
#include "commands/command_table.h"

namespace veltrane {

// Opens the main window and runs its event loop until it closes; returns the exit status.
int run_window(const StartOptions& options, const AppContext& context);

}  // namespace veltrane
