#include "workspace/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <random>

#include "base/file_io.h"
#include "base/system_error.h"
#include "base/utf8.h"
#include "workspace/file_version.h"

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

constexpr std::size_t kChunk = 1 << 20;  // the probe sees the new text in chunks of 1 MiB
constexpr std::string_view kTemporaryPrefix = ".veltrane-save-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryDigits = 12;
constexpr std::string_view kBeside = ".old";  // a copy of the old text beside the file
constexpr time_t kStaleSeconds = 60;

SaveProbe save_probe = nullptr;

void probe(const char* step, std::size_t bytes) {
  if (save_probe != nullptr) save_probe(step, bytes);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close(); }
  int get() const { return fd_; }
  // Closes now; false (errno set) when closing reports a failure of an earlier write.
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string random_digits() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
  return std::string(digits, kTemporaryDigits);
}

std::string base_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::string folder_of(const std::string& path) {
  std::string folder;
  parent_of(path, folder);
  return folder.empty() ? "." : folder;
}

// The file a path finally names: links are followed one at a time, and a dangling link gives
// the path of the missing file it points to. Nullopt for a loop of links.
std::optional<std::string> final_target(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    char text[PATH_MAX];
    ssize_t length = ::readlink(current.c_str(), text, sizeof text);
    if (length <= 0) return current;
    std::string link(text, static_cast<std::size_t>(length));
    if (link.front() == '/') {
      current = std::move(link);
    } else {
      std::string folder;
      parent_of(current, folder);
      current = folder.empty() ? link : folder + "/" + link;
    }
  }
  return std::nullopt;
}

void sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Writes `content` from the descriptor's offset in chunks, telling the probe after each.
Status write_chunks(int fd, std::string_view content, const char* step) {
  probe(step, 0);
  for (std::size_t done = 0; done < content.size();) {
    std::size_t n = std::min(kChunk, content.size() - done);
    Status written = write_all(fd, content.data() + done, n);
    if (!written) return written;
    done += n;
    probe(step, done);
  }
  return ok_status();
}

Status flush(int fd) {
  if (::fsync(fd) != 0 && errno != EINVAL) return fail(last_system_error_text());
  return ok_status();
}

// Removes the temporary files of this user older than a minute: what killed saves left.
void remove_stale_temporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const time_t now = ::time(nullptr);
  const uid_t user = ::geteuid();
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_save_temporary_name(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != user || now - st.st_mtime < kStaleSeconds) continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// Opens a new, uniquely named file in `folder`; returns its descriptor or -1 with errno set.
int create_temporary(const std::string& folder, std::string_view suffix, std::string& temp_path) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp_path =
        folder + "/" + std::string(kTemporaryPrefix) + random_digits() + std::string(suffix);
    int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives the new file the old one's owner, group and mode; false when that is not allowed.
bool keep_owner_and_mode(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0 || ::fstat(fd, &now) != 0) return false;
  // Only a member of the group may set the set-group-ID bit; it is dropped silently otherwise.
  return (now.st_mode & 07777) == (old.st_mode & 07777);
}

// Copies the extended attributes of `source` (POSIX ACLs among them) onto the new file; false
// when one of them cannot be kept.
bool copy_attributes(const std::string& source, int fd) {
  ssize_t size = ::llistxattr(source.c_str(), nullptr, 0);
  if (size < 0) return errno == ENOTSUP;  // a file system without attributes
  std::string names(static_cast<std::size_t>(size), '\0');
  size = size == 0 ? 0 : ::llistxattr(source.c_str(), names.data(), names.size());
  if (size < 0) return false;
  names.resize(static_cast<std::size_t>(size));
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.c_str() + at;
    at += std::strlen(name) + 1;
    ssize_t length = ::lgetxattr(source.c_str(), name, nullptr, 0);
    if (length < 0) return false;
    std::string value(static_cast<std::size_t>(length), '\0');
    length = length == 0 ? 0 : ::lgetxattr(source.c_str(), name, value.data(), value.size());
    if (length < 0) return false;
    value.resize(static_cast<std::size_t>(length));
    if (::fsetxattr(fd, name, value.data(), value.size(), 0) == 0) continue;
    // An attribute every new file gets (a security label) may already hold the same value.
    std::string held(value.size() + 1, '\0');
    ssize_t held_length = ::fgetxattr(fd, name, held.data(), held.size());
    if (held_length != length || held.compare(0, value.size(), value) != 0) return false;
  }
  return true;
}

// Copies `size` bytes from the start of `from` to the descriptor `to`.
Status copy_bytes(int from, int to, off_t size) {
  std::string buffer(std::min<std::size_t>(kChunk, static_cast<std::size_t>(size) + 1), '\0');
  off_t offset = 0;
  while (offset < size) {
    std::size_t want =
        std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(size - offset));
    ssize_t n = ::pread(from, buffer.data(), want, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(last_system_error_text());
    if (n == 0) break;  // the file shrank meanwhile
    Status written = write_all(to, buffer.data(), static_cast<std::size_t>(n));
    if (!written) return written;
    offset += n;
  }
  return ok_status();
}

// A flushed copy of the open file's old text: in the backup folder when one is given and takes
// it, else beside the file. Returns the copy's path.
Result<std::string> back_up(int fd, off_t size, const std::string& target,
                            const SaveOptions& options) {
  std::string error;
  auto try_folder = [&](const std::string& folder, const std::string& name) -> bool {
    std::string path = folder + "/" + name;
    int copy = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (copy < 0) {
      error = last_system_error_text();
      return false;
    }
    Descriptor guard(copy);
    Status copied = copy_bytes(fd, copy, size);
    if (copied) copied = flush(copy);
    if (copied && !guard.close()) copied = fail(last_system_error_text());
    if (!copied) {
      error = copied.error();
      ::unlink(path.c_str());
      return false;
    }
    sync_folder(folder);
    error = path;
    return true;
  };
  if (!options.backup_folder.empty()) {
    std::string folder = options.backup_folder.string();
    ::mkdir(folder.c_str(), 0700);
    // A recognisable name, short whatever the file's name is.
    std::string name = base_name(target);
    name = std::string(utf8::truncate_scalars(name, 48));
    if (try_folder(folder, random_digits() + "-" + name)) return error;
  }
  std::string beside = std::string(kTemporaryPrefix) + random_digits() + std::string(kBeside);
  if (try_folder(folder_of(target), beside)) return error;
  return fail(error);
}

// Puts the old text back from its copy after a failed write in place.
Status restore(int fd, const std::string& copy_path, off_t size) {
  int copy = ::open(copy_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (copy < 0) return fail(last_system_error_text());
  Descriptor guard(copy);
  if (::lseek(fd, 0, SEEK_SET) != 0) return fail(last_system_error_text());
  Status copied = copy_bytes(copy, fd, size);
  if (copied && ::ftruncate(fd, size) != 0) copied = fail(last_system_error_text());
  if (copied) copied = flush(fd);
  return copied;
}

// Writes over the file itself, for the cases where a new file renamed over it would lose
// something. A flushed copy of the old text exists before the first byte is overwritten and is
// removed once the new text is flushed; the space is claimed first, so a full disk refuses the
// save with the old text untouched.
Status write_in_place(const std::string& target, const std::string& content,
                      const SaveOptions& options) {
  int fd = ::open(target.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(kSaveFailed + last_system_error_text());
  Descriptor file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(kSaveFailed + last_system_error_text());
  if (!S_ISREG(st.st_mode)) {
    // A device or a pipe has no old text to keep.
    Status written = write_all(fd, content.data(), content.size());
    if (!written) return fail(kSaveFailed + written.error());
    return ok_status();
  }

  auto copy = back_up(fd, st.st_size, target, options);
  if (!copy) return fail(kSaveFailed + copy.error());
  probe("backup", 0);

  if (!content.empty()) {
    // Claim the blocks without changing the size, so the old text stays as it is.
    int claimed = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(content.size())) == 0
                      ? 0
                      : errno;
    if (claimed == EOPNOTSUPP)
      claimed = ::posix_fallocate(fd, 0, static_cast<off_t>(content.size()));
    if (claimed != 0 && claimed != EOPNOTSUPP && claimed != EINVAL) {
      ::unlink(copy->c_str());
      return fail(kSaveFailed + system_error_text(claimed));
    }
  }
  probe("claimed", 0);

  Status written = write_chunks(fd, content, "in-place");
  if (written && ::ftruncate(fd, static_cast<off_t>(content.size())) != 0) {
    written = fail(last_system_error_text());
  }
  if (written) written = flush(fd);
  if (written) {
    probe("flushed", content.size());
    ::unlink(copy->c_str());
    return ok_status();
  }
  if (restore(fd, *copy, st.st_size)) {
    ::unlink(copy->c_str());
    return fail(kSaveFailed + written.error());
  }
  return fail(kSaveFailed + written.error() + " (the old text is kept in " + *copy + ")");
}
}  // namespace

Json to_json(const TextFile& file) {
  Json json = Json::object();
  json["path"] = file.path;
  json["content"] = file.content;
  json["version"] = content_version(file.content);
  return json;
}

Result<TextFile> read_text_file(const std::string& path) {
  if (holds_nul(path)) return fail(std::string("Cannot open file: ") + kNulInPathText);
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

Status write_text_file(const std::string& path, const std::string& content,
                       const SaveOptions& options) {
  if (content.size() > kEditorSizeLimit) return fail(kTooLarge);
  if (holds_nul(path)) return fail(kSaveFailed + std::string(kNulInPathText));

  std::string parent;
  struct stat st {};
  if (!parent_of(path, parent) || parent.empty() || ::stat(parent.c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode)) {
    return fail("Destination directory does not exist");
  }
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return fail("Destination is a directory");
  }

  // A link stays a link: the new text replaces the file it points to, or creates it.
  auto resolved = final_target(path);
  if (!resolved) return fail(kSaveFailed + system_error_text(ELOOP));
  const std::string& target = *resolved;

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    if (S_ISDIR(old.st_mode)) return fail("Destination is a directory");
    // An existing file the user may not write stays refused.
    if (::access(target.c_str(), W_OK) != 0) return fail(kSaveFailed + last_system_error_text());
    // Only a write in place reaches every name of a file with several hard links.
    if (!S_ISREG(old.st_mode) || old.st_nlink > 1) return write_in_place(target, content, options);
  }

  const std::string folder = folder_of(target);
  remove_stale_temporaries(folder);
  std::string temp_path;
  int fd = create_temporary(folder, kTemporarySuffix, temp_path);
  if (fd < 0) {
    // The folder takes no new file (no access, no free inode): the old file is written in place.
    if (exists) return write_in_place(target, content, options);
    return fail(kSaveFailed + last_system_error_text());
  }
  Descriptor temp(fd);
  bool kept = exists ? keep_owner_and_mode(fd, old) && copy_attributes(target, fd)
                     : ::fchmod(fd, default_file_mode()) == 0;
  if (!kept && exists) {
    temp.close();
    ::unlink(temp_path.c_str());
    return write_in_place(target, content, options);
  }

  Status written = write_chunks(fd, content, "temporary");
  if (written) written = flush(fd);
  if (!temp.close() && written) written = fail(last_system_error_text());
  if (!written) {
    ::unlink(temp_path.c_str());
    return fail(kSaveFailed + written.error());
  }
  if (::rename(temp_path.c_str(), target.c_str()) != 0) {
    int error = errno;
    ::unlink(temp_path.c_str());
    // A sticky folder, a file mounted on its own: the rename is refused, the write in place is not.
    if (exists && (error == EPERM || error == EACCES || error == EBUSY || error == EXDEV)) {
      return write_in_place(target, content, options);
    }
    return fail(kSaveFailed + system_error_text(error));
  }
  sync_folder(folder);
  return ok_status();
}

bool is_save_temporary_name(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + kTemporaryDigits + kTemporarySuffix.size() ||
      name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix ||
      name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix) {
    return false;
  }
  for (char c : name.substr(kTemporaryPrefix.size(), kTemporaryDigits)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

void set_save_probe(SaveProbe probe) { save_probe = probe; }

}  // namespace veltrane
