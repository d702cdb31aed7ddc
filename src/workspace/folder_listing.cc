#include "workspace/folder_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace veltrane {
namespace {

DIR* open_dir_fd(int fd) {
  if (fd < 0) return nullptr;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) ::close(fd);
  return dir;
}

}  // namespace

FolderListing FolderListing::open(const std::string& path) {
  return FolderListing(open_dir_fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
}

FolderListing FolderListing::open_child(const FolderListing& parent, const char* name) {
  if (!parent.is_open()) return FolderListing(nullptr);
  return FolderListing(
      open_dir_fd(::openat(parent.fd(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
}

FolderListing::FolderListing(FolderListing&& other) noexcept : dir_(other.dir_) {
  other.dir_ = nullptr;
}

FolderListing::~FolderListing() {
  if (dir_ != nullptr) ::closedir(dir_);
}

int FolderListing::fd() const { return dir_ ? ::dirfd(dir_) : -1; }

bool FolderListing::next(std::string_view& name, EntryKind& kind) {
  if (dir_ == nullptr) return false;
  for (;;) {
    const dirent* entry = ::readdir(dir_);
    if (entry == nullptr) return false;
    const char* raw = entry->d_name;
    if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0'))) continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(::dirfd(dir_), raw, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode)   ? DT_DIR
             : S_ISLNK(st.st_mode) ? DT_LNK
             : S_ISREG(st.st_mode) ? DT_REG
                                   : DT_FIFO;  // any other kind
    }
    kind = type == DT_REG   ? EntryKind::kFile
           : type == DT_DIR ? EntryKind::kFolder
           : type == DT_LNK ? EntryKind::kLink
                            : EntryKind::kOther;
    name = std::string_view(raw, std::strlen(raw));
    return true;
  }
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder);
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

}  // namespace veltrane
