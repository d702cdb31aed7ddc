#pragma once

// Standard HTTP reason phrases, for the error texts that name a status code.

#include <string>
#include <string_view>

namespace veltrane {

// The standard reason phrase of an HTTP status code ("Not Found" for 404), or "" for a code
// without one.
std::string_view reason_phrase(long status);

// The status code and its reason phrase separated by a space ("404 Not Found"); the code alone
// when it has no standard phrase.
std::string status_line_text(long status);

}  // namespace veltrane
