// A save's system calls on Linux: descriptors with O_CLOEXEC, fsync, rename(2), fallocate, the
// owner, mode and extended attributes copied onto the new file.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "base/system_error.h"
#include "workspace/save_system.h"
#include "workspace/text_file.h"

namespace veltrane::save_system {
namespace {

FileFacts facts_of(const struct stat& st) {
  FileFacts facts;
  facts.folder = S_ISDIR(st.st_mode);
  facts.regular = S_ISREG(st.st_mode);
  facts.size = static_cast<std::uint64_t>(st.st_size);
  facts.links = static_cast<std::uint64_t>(st.st_nlink);
  return facts;
}

// The permission bits a new file gets from the process's umask (read without changing it).
mode_t default_file_mode() {
  // umask(2) can be read only by setting it, for the whole process, so the value comes from /proc.
  // A umask of 0022 gives 0666 & ~0022 = 0644, which is also the mode used when no such line is
  // found.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      return static_cast<mode_t>(0666 & ~std::strtoul(line.c_str() + 6, nullptr, 8));
    }
  }
  return 0644;
}

// Call it, and done below, straight after the system call: the error text comes from the last
// error, which another call could change.
Result<int> opened(int fd) {
  if (fd < 0) return fail(last_system_error_text());
  return fd;
}

Status done(int result) {
  if (result != 0) return fail(last_system_error_text());
  return ok_status();
}

// Copies the extended attributes of `source` (POSIX ACLs among them) onto the new file; false
// when one of them cannot be kept.
bool copy_attributes(const std::string& source, int fd) {
  ssize_t size = ::llistxattr(source.c_str(), nullptr, 0);
  if (size < 0) return errno == ENOTSUP;  // a file system without attributes
  std::string names(static_cast<std::size_t>(size), '\0');
  // With a size of 0 the call would only measure again, so an empty list is not read. The names
  // come packed, each ended by a zero byte: "user.a" and "user.b" fill 14 bytes, and at goes 0, 7,
  // 14.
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
    // held has one byte more than the value, so a longer attribute gives another length or an
    // error instead of passing as equal, and an empty value still makes a real read.
    ssize_t held_length = ::fgetxattr(fd, name, held.data(), held.size());
    if (held_length != length || held.compare(0, value.size(), value) != 0) return false;
  }
  return true;
}

}  // namespace

Result<FileFacts> path_facts(const std::string& path, bool* missing) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // A file in the place of a folder counts as missing too. On success the flag is left alone, so
    // the caller sets it first.
    if (missing != nullptr) *missing = errno == ENOENT || errno == ENOTDIR;
    return fail(last_system_error_text());
  }
  return facts_of(st);
}

Result<FileFacts> descriptor_facts(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(last_system_error_text());
  return facts_of(st);
}

Result<std::string> final_target(const std::string& path) {
  std::string current = path;
  // A chain of 40 links is followed to its end; a 41st, or a loop, ends in ELOOP.
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st {};
    // Stops at the first path that is no link or does not exist, which is how a dangling link
    // gives its missing target.
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    char text[PATH_MAX];
    ssize_t length = ::readlink(current.c_str(), text, sizeof text);
    if (length <= 0) return current;
    std::string link(text, static_cast<std::size_t>(length));
    if (link.front() == '/') {
      current = std::move(link);
    } else {
      // A relative link counts from the folder that holds it: "/a/b/link" pointing to "../c"
      // becomes "/a/b/../c".
      std::size_t slash = current.rfind('/');
      current = slash == std::string::npos ? link : current.substr(0, slash + 1) + link;
    }
  }
  return fail(system_error_text(ELOOP));
}

Status check_writable(const std::string& path) { return done(::access(path.c_str(), W_OK)); }

Result<int> open_reading(const std::string& path, bool* missing) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (missing != nullptr) *missing = fd < 0 && errno == ENOENT;
  return opened(fd);
}

Result<int> open_for_update(const std::string& path) {
  // No O_TRUNC here: opening leaves the old text as it is.
  return opened(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
}

Result<int> create_new_file(const std::string& path) {
  // Private from the start; keep_metadata sets the final mode later with fchmod, which the umask
  // does not touch.
  return opened(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

bool keep_metadata(int fd, const std::optional<std::string>& replaced,
                   const std::optional<FileFacts>&) {
  if (!replaced) return ::fchmod(fd, default_file_mode()) == 0;
  struct stat old {};
  struct stat now {};
  if (::stat(replaced->c_str(), &old) != 0 || ::fstat(fd, &now) != 0) return false;
  // Owner before mode, because a change of owner can clear the set-user-ID and set-group-ID bits.
  // The call is skipped when both IDs match already.
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0 || ::fstat(fd, &now) != 0) return false;
  // Only a member of the group may set the set-group-ID bit; it is dropped silently otherwise.
  if ((now.st_mode & 07777) != (old.st_mode & 07777)) return false;
  return copy_attributes(*replaced, fd);
}

Status flush(int fd) {
  // EINVAL means that this kind of file cannot be synced, which is no failed write.
  if (::fsync(fd) != 0 && errno != EINVAL) return fail(last_system_error_text());
  return ok_status();
}

Status close_file(int fd) { return done(::close(fd)); }

Status seek_start(int fd) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return fail(last_system_error_text());
  return ok_status();
}

Status truncate_file(int fd, std::uint64_t size) {
  return done(::ftruncate(fd, static_cast<off_t>(size)));
}

Status claim_space(int fd, std::uint64_t size) {
  // The blocks are claimed without changing the size, so the old text stays as it is.
  int claimed = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0 ? 0 : errno;
  if (claimed == EOPNOTSUPP) claimed = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
  // claimed holds an error number from either call. Lack of support passes as success; a full disk
  // (ENOSPC) is reported.
  if (claimed != 0 && claimed != EOPNOTSUPP && claimed != EINVAL) {
    return fail(system_error_text(claimed));
  }
  return ok_status();
}

void remove_file(const std::string& path) { ::unlink(path.c_str()); }

void make_private_folder(const std::string& path) { ::mkdir(path.c_str(), 0700); }

// Best effort: a folder that cannot be opened or synced is no error for the caller.
void sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

void remove_stale_temporaries(const std::string& folder, int seconds) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const time_t now = ::time(nullptr);
  const uid_t user = ::geteuid();
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_save_temporary_name(entry->d_name)) continue;
    struct stat st {};
    // The link itself is looked at, not its target, so a link with such a name fails the S_ISREG
    // test. An entry that has vanished since is skipped.
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // A time in the future gives a negative age, which keeps the file.
    if (!S_ISREG(st.st_mode) || st.st_uid != user || now - st.st_mtime < seconds) continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

Status replace(const std::string& temporary, const std::string& target, bool, bool& refused) {
  if (::rename(temporary.c_str(), target.c_str()) == 0) return ok_status();
  // Kept at once, before other calls can change errno. refused is written only on failure; a
  // success leaves the caller's value.
  int error = errno;
  refused = error == EPERM || error == EACCES || error == EBUSY || error == EXDEV;
  return fail(system_error_text(error));
}

}  // namespace veltrane::save_system
