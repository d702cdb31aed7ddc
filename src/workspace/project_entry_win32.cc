/*
 * Creates the entry through the wide-character Windows calls, with an attribute lookup first and a
 * create-only call after it to settle races.
 */
#include <windows.h>

#include "base/system_error.h"
#include "base/wide_text.h"
#include "workspace/project_entry.h"

namespace veltrane {

const bool kDeviceNamesReserved = true;

Status create_new_entry(const std::string& path, bool directory) {
  std::wstring wide = to_wide_path(path);
  // The lookup reports on a link itself rather than its target, so a dangling link is refused here
  // already.
  if (::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) return fail(kEntryExistsText);
  if (directory) {
    if (!::CreateDirectoryW(wide.c_str(), nullptr)) {
      // Read at once, since the attribute call below can replace the thread's last error.
      DWORD error = ::GetLastError();
      DWORD attributes = ::GetFileAttributesW(wide.c_str());
      if (!(error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
        return fail(windows_error_text(error));
      }
    }
    return ok_status();
  }
  // CREATE_NEW: never opens an existing file, a link at the name among them.
  HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(last_windows_error_text());
  ::CloseHandle(file);
  return ok_status();
}

}  // namespace veltrane
