/*
 * Implements the descriptor helpers on plain POSIX calls, looping over short transfers and
 * restarting those a signal interrupts.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_io.h"
#include "base/system_error.h"

namespace veltrane {

Status write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(last_system_error_text());
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return ok_status();
}

Result<std::size_t> read_into(int fd, char* data, std::size_t room) {
  std::size_t length = 0;
  while (length < room) {
    ssize_t n = ::read(fd, data + length, room - length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(last_system_error_text());
    }
    // Zero is the end of the file, so a result below `room` tells the caller that nothing more was
    // there.
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  return length;
}

int open_for_reading(const std::filesystem::path& file) {
  // O_NONBLOCK lets a FIFO without a writer open at once; regular_file_size can then tell it from
  // a regular file.
  return ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

void close_descriptor(int fd) { ::close(fd); }

std::optional<std::uint64_t> regular_file_size(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace veltrane
