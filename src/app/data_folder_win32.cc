// The per-user data folder on Windows: "dev.veltrane.studio" in the local application-data
// folder (FOLDERID_LocalAppData, usually C:\Users\<user>\AppData\Local).

#include <windows.h>

// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <cstring>

#include "app/config.h"
#include "app/data_folder.h"
#include "base/system_error.h"
#include "base/wide_text.h"

namespace veltrane {
namespace {

// Creates a folder and its missing parents; an existing folder is success. Gives the Windows
// error code, or 0.
DWORD create_folders(const std::wstring& path) {
  // Looking first ends the recursion at the nearest ancestor that exists, and reports a file in
  // the way as already existing.
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES)
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ERROR_ALREADY_EXISTS;
  auto slash = path.find_last_of(L'\\');
  // The prefix is 7 characters long, with its last backslash at index 6. For \\?\C:\a\b the last
  // slash is at 8, so \\?\C:\a is made first; for \\?\C:\a it is at 6 and the recursion stops
  // before the drive root.
  if (slash != std::wstring::npos && slash > 7) {  // past "\\?\C:\"
    if (DWORD error = create_folders(path.substr(0, slash)); error != 0) return error;
  }
  if (::CreateDirectoryW(path.c_str(), nullptr)) return 0;
  DWORD error = ::GetLastError();
  // Another process may have made the folder since the first look, so the attributes are read
  // again; only a folder turns this error into success.
  if (error == ERROR_ALREADY_EXISTS) {
    attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return 0;
  }
  return error;
}

}  // namespace

Result<std::filesystem::path> default_data_folder() {
  wchar_t* folder = nullptr;
  HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder);
  if (FAILED(result) || folder == nullptr) {
    // The caller has to free the buffer whether or not the call succeeded.
    if (folder != nullptr) ::CoTaskMemFree(folder);
    return fail("Cannot find the data folder: " +
                windows_error_text(static_cast<unsigned long>(result)));
  }
  // The path copies the text, so the buffer can be freed before the return.
  std::filesystem::path path = std::filesystem::path(folder) / config::kIdentifier;
  ::CoTaskMemFree(folder);
  return path;
}

Status prepare_data_folders(const std::filesystem::path& data_folder) {
  const std::string base = from_wide(data_folder.wstring());
  for (const char* name : {"settings", "logs", "backups", "snippets", "extensions", "workspaces"}) {
    DWORD error = create_folders(to_wide_path(base + "\\" + name));
    if (error != 0)
      return fail(std::string("Cannot create ") + name + ": " + windows_error_text(error));
  }
  std::wstring settings = to_wide_path(base + "\\settings\\app.json");
  // A folder named app.json has attributes too and counts as present.
  if (::GetFileAttributesW(settings.c_str()) != INVALID_FILE_ATTRIBUTES) return ok_status();
  // CREATE_NEW makes the check and the creation one step, so a file that appeared since the look
  // above is never overwritten.
  HANDLE file = ::CreateFileW(settings.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS) return ok_status();  // another instance was faster
    return fail("Cannot initialize settings: " + windows_error_text(error));
  }
  DWORD written = 0;
  const auto length = static_cast<DWORD>(std::strlen(kDefaultAppJson));
  BOOL ok = ::WriteFile(file, kDefaultAppJson, length, &written, nullptr) && written == length;
  // Fetched before CloseHandle, which may replace the thread's last error.
  DWORD error = ::GetLastError();
  ::CloseHandle(file);
  if (!ok) return fail("Cannot initialize settings: " + windows_error_text(error));
  return ok_status();
}

}  // namespace veltrane
