#pragma once

// Creating a new empty file or folder directly inside the project folder, with the name rule it
// must pass.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace veltrane {

inline constexpr std::size_t kEntryNameLimit = 128;  // UTF-8 bytes after trimming

// The name rule for new entries, applied to the trimmed name: 1 to 128 bytes, not "." or "..",
// not ending in "." or a space, no control characters and none of \ / : * ? " < > |; on Windows
// also not a device name.
bool is_valid_entry_name(std::string_view name);

// Whether Windows takes `name` for a device instead of a file: CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, COM1-9 and LPT1-9 (also with ¹ ² ³), in any case, alone or before an extension and
// with spaces before it. A file "nul" made there would be no file at all.
bool is_windows_device_name(std::string_view name);

// Whether this system reserves the device names above (Windows) or allows them as names (POSIX).
extern const bool kDeviceNamesReserved;

inline constexpr const char* kEntryExistsText = "Файл или папка уже существуют";

// Creates one empty file (`directory` false) or one folder directly inside the project folder
// and returns its full path.
Result<std::string> create_project_entry(const std::string& root, const std::string& name,
                                         bool directory);

// Creates an empty file or a folder at `path`, refusing a name that exists (a link to nothing
// among them): an existing file is never opened and a link never followed. A folder that
// appears meanwhile is what was asked for.
Status create_new_entry(const std::string& path, bool directory);

}  // namespace veltrane
