#pragma once

// The system's error text as users see it: strerror plus the errno in parentheses.

#include <string>
#include <string_view>

namespace veltrane {

// The system's error text as the user sees it: "No such file or directory (os error 2)".
std::string system_error_text(int error_number);

// The system's error text for the current errno.
std::string last_system_error_text();

#ifdef _WIN32
// The text Windows gives for an error code (FormatMessageW), as the user sees it:
// "The system cannot find the file specified. (os error 2)".
std::string windows_error_text(unsigned long code);
// The same for GetLastError().
std::string last_windows_error_text();
#endif

// Paths reach the system as C strings, which end at the first NUL: a path holding one would
// name another file. Such a path is refused with this text.
inline constexpr const char* kNulInPathText = "file name contained an unexpected NUL byte";

inline bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace veltrane
