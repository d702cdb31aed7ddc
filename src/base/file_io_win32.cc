// The C runtime's descriptors on Windows: _read and _write take at most INT_MAX bytes a call.

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "base/file_io.h"
#include "base/system_error.h"

namespace veltrane {

Status write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    int n = ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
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
    int n = ::_read(fd, data + length,
                    static_cast<unsigned>(std::min<std::size_t>(room - length, INT_MAX)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(last_system_error_text());
    }
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  return length;
}

int open_for_reading(const std::filesystem::path& file) {
  return ::_wopen(file.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

void close_descriptor(int fd) { ::_close(fd); }

}  // namespace veltrane
