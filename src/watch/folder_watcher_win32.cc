// The folder watch on Windows: one ReadDirectoryChangesW over the whole tree (overlapped, woken
// by an event to stop). Junctions and symbolic links inside are not followed by it; the ignored
// names are left out by the path's parts. There is one watch whatever the number of folders, so
// the limit of watches does not apply.

#include <windows.h>

#include <string_view>
#include <vector>

#include "base/system_error.h"
#include "base/wide_text.h"
#include "watch/change_source.h"
#include "workspace/folder_listing.h"
#include "workspace/ignore_rules.h"

namespace veltrane {
namespace {

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                           FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                           FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;

// Whether a part of the path relative to the root is a name the tree leaves out.
bool holds_ignored_name(std::string_view relative) {
  while (!relative.empty()) {
    std::size_t separator = relative.find('\\');
    if (is_ignored_name(relative.substr(0, separator))) return true;
    if (separator == std::string_view::npos) break;
    relative.remove_prefix(separator + 1);
  }
  return false;
}

class DirectoryChanges : public ChangeSource {
 public:
  DirectoryChanges(HANDLE folder, HANDLE changed, HANDLE stopped, std::string root)
      : folder_(folder), changed_(changed), stopped_(stopped), root_(std::move(root)) {}
  ~DirectoryChanges() override {
    if (pending_ && ::CancelIoEx(folder_, &overlapped_)) {
      DWORD bytes = 0;
      ::GetOverlappedResult(folder_, &overlapped_, &bytes, TRUE);
    }
    ::CloseHandle(folder_);
    ::CloseHandle(changed_);
    ::CloseHandle(stopped_);
  }

  bool start() override {
    issue();
    return true;
  }

  Wait wait(int milliseconds) override {
    if (!error_.empty()) return Wait::kFailed;
    HANDLE waits[2] = {stopped_, changed_};
    DWORD woken = ::WaitForMultipleObjects(
        2, waits, FALSE, milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds));
    if (woken == WAIT_OBJECT_0) return Wait::kStopped;
    if (woken == WAIT_OBJECT_0 + 1) return Wait::kChanges;
    if (woken == WAIT_TIMEOUT) return Wait::kTimedOut;
    error_ = last_windows_error_text();
    return Wait::kFailed;
  }

  void stop() override { ::SetEvent(stopped_); }

  bool read(std::set<std::string>& changed) override {
    DWORD bytes = 0;
    bool complete = true;
    if (!::GetOverlappedResult(folder_, &overlapped_, &bytes, FALSE)) {
      DWORD code = ::GetLastError();
      if (code == ERROR_IO_INCOMPLETE) return true;
      complete = false;  // ERROR_NOTIFY_ENUM_DIR: more changed than the buffer held
    } else if (bytes == 0) {
      complete = false;  // the same, said by an empty result
    }
    pending_ = false;
    const auto* at = reinterpret_cast<const char*>(buffer_.data());
    for (DWORD offset = 0; complete && bytes > 0;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at + offset);
      std::string relative =
          from_wide(std::wstring_view(info->FileName, info->FileNameLength / sizeof(wchar_t)));
      if (!relative.empty() && !holds_ignored_name(relative))
        changed.insert(join_path(root_, relative));
      if (info->NextEntryOffset == 0) break;
      offset += info->NextEntryOffset;
    }
    issue();
    return complete;
  }

  std::string error() const override { return error_; }

 private:
  void issue() {
    ::ResetEvent(changed_);
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = changed_;
    if (!::ReadDirectoryChangesW(folder_, buffer_.data(),
                                 static_cast<DWORD>(buffer_.size() * sizeof(DWORD)), TRUE, kChanges,
                                 nullptr, &overlapped_, nullptr)) {
      error_ = last_windows_error_text();
      return;
    }
    pending_ = true;
  }

  HANDLE folder_;
  HANDLE changed_;
  HANDLE stopped_;
  std::string root_;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
  std::vector<DWORD> buffer_ = std::vector<DWORD>(16 * 1024);  // 64 KiB, aligned as required
  std::string error_;
};

}  // namespace

Result<std::shared_ptr<ChangeSource>> ChangeSource::open(const std::string& root,
                                                         const WatchLimits&) {
  HANDLE folder =
      ::CreateFileW(to_wide_path(root).c_str(), FILE_LIST_DIRECTORY,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return fail(last_windows_error_text());
  HANDLE changed = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE stopped = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (changed == nullptr || stopped == nullptr) {
    std::string error = last_windows_error_text();
    ::CloseHandle(folder);
    if (changed != nullptr) ::CloseHandle(changed);
    if (stopped != nullptr) ::CloseHandle(stopped);
    return fail(error);
  }
  return std::shared_ptr<ChangeSource>(
      std::make_shared<DirectoryChanges>(folder, changed, stopped, root));
}

}  // namespace veltrane
