#include <windows.h>

#include "base/canonical_path.h"
#include "base/final_path_win32.h"
#include "base/system_error.h"
#include "base/wide_text.h"

namespace veltrane {
namespace {

// The absolute long form ("\\?\C:\..."), relative paths taken from the current folder.
std::wstring full_path(const std::string& path) { return to_wide_path(path); }

}  // namespace

Result<std::string> canonical_path(const std::string& path) {
  if (path.empty()) return fail(windows_error_text(ERROR_FILE_NOT_FOUND));
  // Backup semantics let a folder be opened; no access is asked for, so files in use by others
  // open as well.
  HANDLE handle = ::CreateFileW(full_path(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(last_windows_error_text());
  Result<std::string> final_path = final_path_of(handle);
  ::CloseHandle(handle);
  return final_path;
}

Result<std::string> final_path_of(HANDLE handle) {
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD length = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    length = ::GetFinalPathNameByHandleW(handle, final_path.data(),
                                         static_cast<DWORD>(final_path.size()),
                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length < final_path.size()) break;
    final_path.resize(length);  // too small: length is the size needed
  }
  if (length == 0) return fail(last_windows_error_text());
  final_path.resize(length);
  return from_wide_path(final_path);
}

Result<bool> is_folder(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(full_path(path).c_str(), GetFileExInfoStandard, &data))
    return fail(last_windows_error_text());
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace veltrane
