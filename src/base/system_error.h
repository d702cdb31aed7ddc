#pragma once

// The system's error text as users see it: strerror plus the errno in parentheses.

#include <string>

namespace veltrane {

// The system's error text as the user sees it: "No such file or directory (os error 2)".
std::string system_error_text(int error_number);

// The system's error text for the current errno.
std::string last_system_error_text();

}  // namespace veltrane
