// The C runtime's descriptors on Windows: _read and _write take at most INT_MAX bytes a call.

#include <windows.h>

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
    // The count is capped because the result is an int. 3 GiB goes out as 2147483647 and then
    // 1073741825 bytes if each call writes all it is given.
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
    // The end of the file; `length` may then be below `room`.
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  return length;
}

int open_for_reading(const std::filesystem::path& file) {
  // Without _O_BINARY the runtime could turn "\r\n" into "\n" and take Ctrl-Z for the end, so the
  // bytes read wouldn't match regular_file_size.
  return ::_wopen(file.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

void close_descriptor(int fd) { ::_close(fd); }

std::optional<std::uint64_t> regular_file_size(int fd) {
  // The handle still belongs to the descriptor and must not be closed here.
  HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  // Consoles and pipes drop out by type; folders also count as disk files, so they need the
  // Directory check below.
  if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_DISK)
    return std::nullopt;
  FILE_STANDARD_INFO info{};
  if (!::GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) ||
      info.Directory)
    return std::nullopt;
  return static_cast<std::uint64_t>(info.EndOfFile.QuadPart);
}

}  // namespace veltrane
