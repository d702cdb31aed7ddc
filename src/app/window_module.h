#pragma once

// The contract between the executable and the window module it loads: the module's file name and
// its one exported entry.

#include "app/command_line.h"
#include "commands/command_table.h"

namespace veltrane {

// The window module's file name; it lies beside the executable.
inline constexpr const char* kWindowModuleName = "veltrane-window.so";
// The exported entry of the module.
inline constexpr const char* kWindowModuleEntry = "veltrane_window_main";
using WindowModuleEntry = int (*)(const StartOptions*, const AppContext*);

}  // namespace veltrane
