#pragma once

// UTF-8 inside the program, UTF-16 at every Windows call.

#ifdef _WIN32

#include <string>
#include <string_view>

namespace veltrane {

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::wstring to_wide(std::string_view text);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string from_wide(std::wstring_view text);

// A path for the wide file functions: "/" becomes "\", the path is made absolute ("." and ".."
// resolved, a relative path taken from the current folder) and takes the long form
// ("\\?\C:\..." or "\\?\UNC\server\share\...") so that it may be longer than MAX_PATH. A
// path already in the long form is kept as it is.
std::wstring to_wide_path(std::string_view path);

// A path as the program shows it: the long-path prefix removed ("\\?\C:\x" is "C:\x").
std::string from_wide_path(std::wstring_view path);

}  // namespace veltrane

#endif
