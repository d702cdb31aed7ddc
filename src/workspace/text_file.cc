#include "workspace/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <random>

#include "base/file_io.h"
#include "base/system_error.h"
#include "base/utf8.h"

namespace veltrane {
namespace {

constexpr const char* kTooLarge = "File is larger than the 5 MB editor limit";
constexpr const char* kSaveFailed = "Cannot save file: ";

// The parent folder text of a path, the way a path library takes it: trailing separators are
// ignored, a bare name has an empty parent, and "/" has none.
bool parent_of(const std::string& path, std::string& parent) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  if (trimmed == "/" || trimmed.empty()) return false;
  std::size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos) {
    parent.clear();
    return true;
  }
  parent = trimmed.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  if (parent.empty()) parent = "/";
  return true;
}

// The permission bits a new file gets from the process's umask (read without changing it).
mode_t default_file_mode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      return static_cast<mode_t>(0666 & ~std::strtoul(line.c_str() + 6, nullptr, 8));
    }
  }
  return 0644;
}

Status write_in_place(const std::string& target, const std::string& content) {
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(kSaveFailed + last_system_error_text());
  Status written = write_all(fd, content.data(), content.size());
  if (written && ::fsync(fd) != 0 && errno != EINVAL) written = fail(last_system_error_text());
  ::close(fd);
  if (!written) return fail(kSaveFailed + written.error());
  return ok_status();
}

// Opens a new, uniquely named file in `folder`; returns its descriptor or -1 with errno set.
int create_temporary(const std::string& folder, const std::string& name, std::string& temp_path) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    temp_path = folder + "/." + name + "." + suffix + ".tmp";
    int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

Json to_json(const TextFile& file) {
  Json json = Json::object();
  json["path"] = file.path;
  json["content"] = file.content;
  return json;
}

Result<TextFile> read_text_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail("Cannot open file: " + last_system_error_text());
  if (!S_ISREG(st.st_mode)) return fail("This is not a file");
  if (static_cast<std::size_t>(st.st_size) > kEditorSizeLimit) return fail(kTooLarge);

  constexpr const char* kUnreadable = "This file is not UTF-8 text or cannot be read: ";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(kUnreadable + last_system_error_text());
  // The read itself has no limit: a file that grew since its size was taken is read whole.
  std::string content(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t length = 0;
  for (;;) {
    Result<std::size_t> n = read_into(fd, content.data() + length, content.size() - length);
    if (!n) {
      ::close(fd);
      return fail(kUnreadable + n.error());
    }
    length += *n;
    if (length < content.size()) break;
    content.resize(content.size() + 65536);
  }
  content.resize(length);
  ::close(fd);
  if (!utf8::is_valid(content))
    return fail(std::string(kUnreadable) + "stream did not contain valid UTF-8");
  return TextFile{path, std::move(content)};
}

Status write_text_file(const std::string& path, const std::string& content) {
  if (content.size() > kEditorSizeLimit) return fail(kTooLarge);

  std::string parent;
  struct stat st {};
  if (!parent_of(path, parent) || parent.empty() || ::stat(parent.c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode)) {
    return fail("Destination directory does not exist");
  }
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return fail("Destination is a directory");
  }

  // A link stays a link: the new content replaces the file it points to.
  std::string target = path;
  struct stat link_st {};
  if (::lstat(path.c_str(), &link_st) == 0 && S_ISLNK(link_st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return write_in_place(path, content);
    target = resolved;
  }

  struct stat target_st {};
  const bool exists = ::stat(target.c_str(), &target_st) == 0;
  if (exists) {
    // An existing file the user may not write stays refused, as an in-place write would be.
    if (::access(target.c_str(), W_OK) != 0) return fail(kSaveFailed + last_system_error_text());
    // A file with several hard links keeps them: only an in-place write reaches all names.
    if (target_st.st_nlink > 1) return write_in_place(target, content);
  }

  std::string target_folder;
  parent_of(target, target_folder);
  if (target_folder.empty()) target_folder = ".";
  std::string name = target.substr(target.find_last_of('/') + 1);
  std::string temp_path;
  int fd = create_temporary(target_folder, name, temp_path);
  if (fd < 0) return write_in_place(target, content);  // the folder takes no new file

  Status written = write_all(fd, content.data(), content.size());
  if (written && ::fsync(fd) != 0) written = fail(last_system_error_text());
  if (written) {
    mode_t mode = exists ? (target_st.st_mode & 07777) : default_file_mode();
    if (::fchmod(fd, mode) != 0) written = fail(last_system_error_text());
    if (written && exists) {
      // Best effort: only a privileged user can give the file away.
      [[maybe_unused]] int ignored = ::fchown(fd, target_st.st_uid, target_st.st_gid);
    }
  }
  if (::close(fd) != 0 && written) written = fail(last_system_error_text());
  if (written && ::rename(temp_path.c_str(), target.c_str()) != 0) {
    written = fail(last_system_error_text());
  }
  if (!written) {
    ::unlink(temp_path.c_str());
    return fail(kSaveFailed + written.error());
  }
  int folder_fd = ::open(target_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return ok_status();
}

}  // namespace veltrane
