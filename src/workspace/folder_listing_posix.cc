// Folders read through a descriptor: sub-folders and files are opened relative to it (openat)
// with O_NOFOLLOW.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "workspace/folder_listing.h"

namespace veltrane {

// Owns the stream, and through it the descriptor, which closedir closes too. `dir` must not be
// null; open_dir_fd makes a State only after fdopendir succeeds.
struct FolderListing::State {
  explicit State(DIR* opened) : dir(opened) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() { ::closedir(dir); }
  DIR* dir;
};

namespace {

// Takes over `fd`: on success the stream owns it, on failure it is closed here. A negative `fd`
// gives null, so callers pass the result of open or openat straight in.
std::unique_ptr<FolderListing::State> open_dir_fd(int fd) {
  if (fd < 0) return nullptr;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<FolderListing::State>(dir);
}

}  // namespace

FolderListing::FolderListing(std::unique_ptr<State> state) : state_(std::move(state)) {}
FolderListing::FolderListing(FolderListing&& other) noexcept = default;
FolderListing::~FolderListing() = default;

FolderListing FolderListing::open(const std::string& path) {
  return FolderListing(open_dir_fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
}

FolderListing FolderListing::open_child(const FolderListing& parent, const char* name) {
  if (!parent.is_open()) return FolderListing(nullptr);
  // O_NOFOLLOW makes the open itself fail on a link, so there is no gap between a check and the
  // open in which the entry could be swapped.
  return FolderListing(open_dir_fd(::openat(::dirfd(parent.state_->dir), name,
                                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
}

bool FolderListing::next(std::string_view& name, EntryKind& kind) {
  if (state_ == nullptr) return false;
  DIR* dir = state_->dir;
  for (;;) {
    const dirent* entry = ::readdir(dir);
    // readdir returns null both at the end and on an error, and the two are not told apart.
    if (entry == nullptr) return false;
    const char* raw = entry->d_name;
    if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0'))) continue;
    unsigned char type = entry->d_type;
    // Some file systems don't report a type, so the entry is looked up. AT_SYMLINK_NOFOLLOW makes
    // a link show as a link, not as its target; an entry removed in the meantime is skipped.
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(::dirfd(dir), raw, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode)   ? DT_DIR
             : S_ISLNK(st.st_mode) ? DT_LNK
             : S_ISREG(st.st_mode) ? DT_REG
                                   : DT_FIFO;  // any other kind
    }
    kind = type == DT_REG   ? EntryKind::kFile
           : type == DT_DIR ? EntryKind::kFolder
           : type == DT_LNK ? EntryKind::kLink
                            : EntryKind::kOther;
    // This points into the entry readdir returned, which the next readdir on the same stream may
    // overwrite.
    name = std::string_view(raw, std::strlen(raw));
    return true;
  }
}

int FolderListing::open_file(const char* name, bool follow_links) const {
  if (state_ == nullptr) return -1;
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW);
  return ::openat(::dirfd(state_->dir), name, flags);
}

}  // namespace veltrane
