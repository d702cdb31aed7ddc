// A save's system calls on Windows: files opened with CreateFileW and used through the C
// runtime's descriptors, FlushFileBuffers, ReplaceFileW over an existing file (it keeps the
// replaced file's attributes, security and streams) and MoveFileExW with write-through for a new
// one.

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "base/final_path_win32.h"
#include "base/system_error.h"
#include "base/wide_text.h"
#include "workspace/save_system.h"
#include "workspace/text_file.h"

namespace veltrane::save_system {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

Result<FileFacts> facts_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return fail(last_windows_error_text());
  FileFacts facts;
  facts.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts.regular = !facts.folder && ::GetFileType(handle) == FILE_TYPE_DISK;
  facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  facts.links = info.nNumberOfLinks;
  return facts;
}

// A descriptor for a handle from CreateFileW.
Result<int> descriptor(HANDLE handle, int flags) {
  if (handle == INVALID_HANDLE_VALUE) return fail(last_windows_error_text());
  int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    return fail(last_system_error_text());
  }
  return fd;
}

Status done(BOOL result) {
  if (!result) return fail(last_windows_error_text());
  return ok_status();
}

}  // namespace

Result<FileFacts> path_facts(const std::string& path, bool* missing) {
  HANDLE handle = ::CreateFileW(to_wide_path(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (missing != nullptr)
      *missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
                 code == ERROR_INVALID_NAME || code == ERROR_BAD_NETPATH ||
                 code == ERROR_BAD_NET_NAME || code == ERROR_INVALID_DRIVE;
    return fail(last_windows_error_text());
  }
  Result<FileFacts> facts = facts_of(handle);
  ::CloseHandle(handle);
  return facts;
}

Result<FileFacts> descriptor_facts(int fd) { return facts_of(handle_of(fd)); }

Result<std::string> final_target(const std::string& path) {
  std::wstring wide = to_wide_path(path);
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return path;
  // A link: the system resolves the whole chain; a dangling one is replaced as it is.
  HANDLE handle = ::CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (::GetLastError() == ERROR_CANT_RESOLVE_FILENAME) return fail(last_windows_error_text());
    return path;
  }
  Result<std::string> final_path = final_path_of(handle);
  ::CloseHandle(handle);
  if (!final_path.ok()) return path;
  return final_path;
}

Status check_writable(const std::string& path) {
  HANDLE handle = ::CreateFileW(to_wide_path(path).c_str(), FILE_WRITE_DATA, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(last_windows_error_text());
  ::CloseHandle(handle);
  return ok_status();
}

Result<int> open_reading(const std::string& path, bool* missing) {
  HANDLE handle = ::CreateFileW(to_wide_path(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD error = ::GetLastError();
  if (missing != nullptr) {
    *missing = handle == INVALID_HANDLE_VALUE &&
               (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND);
  }
  ::SetLastError(error);
  return descriptor(handle, _O_RDONLY);
}

Result<int> open_for_update(const std::string& path) {
  return descriptor(
      ::CreateFileW(to_wide_path(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
      _O_RDWR);
}

Result<int> create_new_file(const std::string& path) {
  // The new file takes the folder's inherited security, as any new file there would.
  return descriptor(::CreateFileW(to_wide_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr),
                    _O_RDWR);
}

bool keep_metadata(int fd, const std::optional<std::string>& replaced,
                   const std::optional<FileFacts>&) {
  // ReplaceFileW carries the replaced file's security and streams over; the attributes a user
  // sets (hidden, system, archive, not indexed) are given to the new file here, so that they
  // stay whichever way it takes the old one's place.
  if (!replaced) return true;
  DWORD attributes = ::GetFileAttributesW(to_wide_path(*replaced).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  FILE_BASIC_INFO info{};
  if (!::GetFileInformationByHandleEx(handle_of(fd), FileBasicInfo, &info, sizeof info))
    return false;
  DWORD wanted = (info.FileAttributes & ~kKept) | (attributes & kKept);
  if (wanted == info.FileAttributes) return true;
  info.FileAttributes = wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
  return ::SetFileInformationByHandle(handle_of(fd), FileBasicInfo, &info, sizeof info) != 0;
}

Status flush(int fd) { return done(::FlushFileBuffers(handle_of(fd))); }

Status close_file(int fd) {
  if (::_close(fd) != 0) return fail(last_system_error_text());
  return ok_status();
}

Status seek_start(int fd) {
  if (::_lseeki64(fd, 0, SEEK_SET) != 0) return fail(last_system_error_text());
  return ok_status();
}

Status truncate_file(int fd, std::uint64_t size) {
  FILE_END_OF_FILE_INFO info{};
  info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return done(::SetFileInformationByHandle(handle_of(fd), FileEndOfFileInfo, &info, sizeof info));
}

Status claim_space(int fd, std::uint64_t size) {
  FILE_STANDARD_INFO standard{};
  HANDLE handle = handle_of(fd);
  if (!::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
    return ok_status();
  if (static_cast<std::uint64_t>(standard.AllocationSize.QuadPart) >= size) return ok_status();
  FILE_ALLOCATION_INFO info{};
  info.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
  if (::SetFileInformationByHandle(handle, FileAllocationInfo, &info, sizeof info))
    return ok_status();
  DWORD error = ::GetLastError();
  // A file system that cannot claim ahead is no failure; a full disk is.
  if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
      error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED)
    return ok_status();
  return fail(windows_error_text(error));
}

void remove_file(const std::string& path) { ::DeleteFileW(to_wide_path(path).c_str()); }

void make_private_folder(const std::string& path) {
  // Under the per-user data folder, whose security is the user's own.
  ::CreateDirectoryW(to_wide_path(path).c_str(), nullptr);
}

void sync_folder(const std::string&) {
  // The rename itself is written through (MOVEFILE_WRITE_THROUGH).
}

void remove_stale_temporaries(const std::string& folder, int seconds) {
  std::wstring base = to_wide_path(folder);
  if (!base.empty() && base.back() != L'\\') base.push_back(L'\\');
  WIN32_FIND_DATAW data{};
  HANDLE find = ::FindFirstFileExW((base + L".veltrane-save-*").c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return;
  FILETIME now_time{};
  ::GetSystemTimeAsFileTime(&now_time);
  auto ticks = [](const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  const std::uint64_t now = ticks(now_time);
  const std::uint64_t stale = static_cast<std::uint64_t>(seconds) * 10'000'000;  // 100 ns ticks
  do {
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
      continue;
    if (!is_save_temporary_name(from_wide(data.cFileName))) continue;
    std::uint64_t written = ticks(data.ftLastWriteTime);
    if (written > now || now - written < stale) continue;
    // Another user's file is not ours to remove: the folder's security refuses it.
    ::DeleteFileW((base + data.cFileName).c_str());
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
}

Status replace(const std::string& temporary, const std::string& target, bool exists,
               bool& refused) {
  std::wstring from = to_wide_path(temporary);
  std::wstring to = to_wide_path(target);
  if (exists) {
    if (::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                       nullptr)) {
      return ok_status();
    }
    DWORD error = ::GetLastError();
    // Both names are as they were: the file is in use, read-only for renames, or elsewhere.
    refused = error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_ACCESS_DENIED ||
              error == ERROR_SHARING_VIOLATION || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
              error == ERROR_NOT_SAME_DEVICE || error == ERROR_LOCK_VIOLATION;
    if (error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) return fail(windows_error_text(error));
    // The old file was moved away and the new one not moved in: put the new one in place.
  }
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return ok_status();
  DWORD error = ::GetLastError();
  refused = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
            error == ERROR_NOT_SAME_DEVICE || error == ERROR_LOCK_VIOLATION;
  return fail(windows_error_text(error));
}

}  // namespace veltrane::save_system
