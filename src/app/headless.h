#pragma once

// Running one command without a window (`--invoke`), for scripts, tests and benchmarks.

#include <optional>
#include <string>

#include "commands/dispatcher.h"

namespace veltrane {

// Runs one command without a window. Prints the reply JSON on stdout (0), the error text on
// stderr (1), or a usage error for arguments that are not a JSON object (2).
int run_headless(Dispatcher& dispatcher, const std::string& command,
                 const std::optional<std::string>& arguments);

}  // namespace veltrane
