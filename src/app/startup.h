#pragma once

// The steps of start-up shared by the window and headless runs, and the text printed when start-up
// fails.

#include "base/result.h"
#include "commands/command_table.h"

namespace veltrane {

// The data-folder step of start-up: an installed copy prepares its data folder, a standalone
// copy leaves the user's profile untouched.
Status prepare_installed_data(const AppContext& context);

// The message printed when start-up or the window fails.
std::string running_failed_text(const std::string& error);

}  // namespace veltrane
