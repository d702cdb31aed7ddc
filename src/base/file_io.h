#pragma once

#include <cstddef>

#include "base/result.h"

namespace veltrane {

// Writes all bytes to a file descriptor, retrying interrupted and partial writes. A failure is
// the system's error text.
Status write_all(int fd, const char* data, std::size_t size);

}  // namespace veltrane
