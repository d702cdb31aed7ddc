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

}  // namespace veltrane
