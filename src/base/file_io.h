#pragma once

// Small wrappers over read(2) and write(2) that retry interrupted and partial transfers and report
// failures as the user's error text.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/result.h"

namespace veltrane {

// Writes all bytes to a file descriptor, retrying interrupted and partial writes. A failure is
// the system's error text.
Status write_all(int fd, const char* data, std::size_t size);

// Reads until `room` bytes are in `data` or the file ends; gives the number of bytes read.
// Interrupted reads are retried. A failure is the system's error text.
Result<std::size_t> read_into(int fd, char* data, std::size_t room);

// Opens a file for reading only (not becoming a controlling terminal, not blocking on a FIFO, not
// inherited by child processes); the descriptor, or -1 with errno set.
int open_for_reading(const std::filesystem::path& file);

// Closes a descriptor from open_for_reading.
void close_descriptor(int fd);

// The size of the open file when it is a regular file (not a folder, FIFO, device or console).
std::optional<std::uint64_t> regular_file_size(int fd);

}  // namespace veltrane
