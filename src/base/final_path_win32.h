#pragma once

// The path the system resolves an open file or folder to (links and short names followed), on
// Windows.

#include <windows.h>

#include <string>

#include "base/result.h"

namespace veltrane {

// The normalised DOS form of `handle`'s final path, or the system's error.
Result<std::string> final_path_of(HANDLE handle);

}  // namespace veltrane
