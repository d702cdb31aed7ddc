// Folders read with FindFirstFileExW. Windows opens by path, not relative to an open folder, so
// each sub-folder is checked to be a real folder (not a junction or a symbolic link) as it is
// opened; files are opened with FILE_FLAG_OPEN_REPARSE_POINT when links are not followed.

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "base/wide_text.h"
#include "workspace/folder_listing.h"

namespace veltrane {

struct FolderListing::State {
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (find != INVALID_HANDLE_VALUE) ::FindClose(find);
  }
  std::wstring path;  // long form, without a separator at the end
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW data{};
  bool loaded = false;  // `data` holds an entry not yet given out
  std::string name;     // the entry given out last, in UTF-8
};

namespace {

// A reparse point that stands for another name (a symbolic link, a junction) is a link; others
// (deduplicated or cloud files) are the file or folder they hold.
bool is_link(DWORD attributes, DWORD tag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(tag);
}

std::unique_ptr<FolderListing::State> list(std::wstring path) {
  while (path.size() > 1 && path.back() == L'\\' && path[path.size() - 2] != L':') path.pop_back();
  auto state = std::make_unique<FolderListing::State>();
  std::wstring pattern = path + (path.back() == L'\\' ? L"*" : L"\\*");
  state->find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &state->data,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (state->find == INVALID_HANDLE_VALUE) {
    // An empty drive root lists nothing at all, not even "." and "..".
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return nullptr;
  } else {
    state->loaded = true;
  }
  if (path.back() == L'\\') path.pop_back();
  state->path = std::move(path);
  return state;
}

// Opens `path` without following a final reparse point; INVALID_HANDLE_VALUE for a link.
HANDLE open_unfollowed(const std::wstring& path, DWORD access, DWORD flags) {
  HANDLE handle =
      ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info) ||
      is_link(info.FileAttributes, info.ReparseTag)) {
    ::CloseHandle(handle);
    ::SetLastError(ERROR_CANT_ACCESS_FILE);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

}  // namespace

FolderListing::FolderListing(std::unique_ptr<State> state) : state_(std::move(state)) {}
FolderListing::FolderListing(FolderListing&& other) noexcept = default;
FolderListing::~FolderListing() = default;

FolderListing FolderListing::open(const std::string& path) {
  std::wstring wide = to_wide_path(path);
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return FolderListing(nullptr);
  return FolderListing(list(std::move(wide)));
}

FolderListing FolderListing::open_child(const FolderListing& parent, const char* name) {
  if (!parent.is_open()) return FolderListing(nullptr);
  std::wstring path = parent.state_->path + L"\\" + to_wide(name);
  HANDLE handle = open_unfollowed(path, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return FolderListing(nullptr);
  FILE_BASIC_INFO info{};
  bool folder = ::GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info) &&
                (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  ::CloseHandle(handle);
  return folder ? FolderListing(list(std::move(path))) : FolderListing(nullptr);
}

bool FolderListing::next(std::string_view& name, EntryKind& kind) {
  if (state_ == nullptr) return false;
  State& state = *state_;
  for (;;) {
    if (!state.loaded) {
      if (state.find == INVALID_HANDLE_VALUE || !::FindNextFileW(state.find, &state.data))
        return false;
    }
    state.loaded = false;
    const wchar_t* raw = state.data.cFileName;
    if (raw[0] == L'.' && (raw[1] == L'\0' || (raw[1] == L'.' && raw[2] == L'\0'))) continue;
    DWORD attributes = state.data.dwFileAttributes;
    kind = is_link(attributes, state.data.dwReserved0)    ? EntryKind::kLink
           : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kFolder
           : (attributes & FILE_ATTRIBUTE_DEVICE) != 0    ? EntryKind::kOther
                                                          : EntryKind::kFile;
    state.name = from_wide(raw);
    name = state.name;
    return true;
  }
}

int FolderListing::open_file(const char* name, bool follow_links) const {
  if (state_ == nullptr) return -1;
  std::wstring path = state_->path + L"\\" + to_wide(name);
  HANDLE handle = follow_links
                      ? ::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                      : open_unfollowed(path, GENERIC_READ, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) ::CloseHandle(handle);
  return fd;
}

}  // namespace veltrane
