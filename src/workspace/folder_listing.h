#pragma once

// Reading folders entry by entry relative to an open folder descriptor, without following links;
// the tree and the search walk with it.

#include <dirent.h>

#include <string>
#include <string_view>

namespace veltrane {

// What a listing says about an entry, without following links: a regular file, a folder, a
// link, or anything else (a FIFO, a socket, a device).
enum class EntryKind { kFile, kFolder, kLink, kOther };

// An open folder, read entry by entry in the order the system lists them ("." and ".." left
// out). Sub-folders are opened relative to it, so a walk never resolves a path twice and never
// passes through a link.
class FolderListing {
 public:
  // Opens `path` itself (links in it are followed: it is a canonical root).
  static FolderListing open(const std::string& path);
  // Opens the sub-folder `name` of `parent`, refusing a link.
  static FolderListing open_child(const FolderListing& parent, const char* name);

  FolderListing(FolderListing&& other) noexcept;
  FolderListing& operator=(FolderListing&&) = delete;
  FolderListing(const FolderListing&) = delete;
  ~FolderListing();

  bool is_open() const { return dir_ != nullptr; }
  int fd() const;

  // The next entry; false at the end or when the listing fails. Entries whose kind cannot be
  // determined are left out. `name` is NUL-terminated and stays valid until the next call.
  bool next(std::string_view& name, EntryKind& kind);

 private:
  explicit FolderListing(DIR* dir) : dir_(dir) {}
  DIR* dir_ = nullptr;
};

// `folder` + "/" + `name`, without doubling the separator after "/".
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace veltrane
