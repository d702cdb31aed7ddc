#pragma once

// Reading folders entry by entry relative to an open folder, without following links (symbolic
// links, and on Windows junctions and other name-surrogate reparse points); the tree and the
// search walk with it.

#include <memory>
#include <string>
#include <string_view>

namespace veltrane {

// What a listing says about an entry, without following links: a regular file, a folder, a
// link, or anything else (a FIFO, a socket, a device).
enum class EntryKind { kFile, kFolder, kLink, kOther };

// The separator the system's paths take: "\" on Windows (which also takes "/"), "/" elsewhere.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline bool is_path_separator(char c) { return c == '\\' || c == '/'; }
#else
inline constexpr char kPathSeparator = '/';
inline bool is_path_separator(char c) { return c == '/'; }
#endif

// An open folder, read entry by entry in the order the system lists them ("." and ".." left
// out). Sub-folders are opened relative to it and never through a link, so a walk never leaves
// the folder it started in.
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

  bool is_open() const { return state_ != nullptr; }

  // The next entry; false at the end or when the listing fails. Entries whose kind cannot be
  // determined are left out. `name` is NUL-terminated and stays valid until the next call.
  bool next(std::string_view& name, EntryKind& kind);

  // Opens the entry `name` for reading (never blocking on a FIFO, never becoming a controlling
  // terminal, not inherited by child processes): a descriptor for read_into and
  // close_descriptor, or -1. With `follow_links` false a link is refused.
  int open_file(const char* name, bool follow_links) const;

  // The system's side of a listing, defined in folder_listing_posix.cc / _win32.cc.
  struct State;

 private:
  explicit FolderListing(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// `folder` + the separator + `name`, without doubling a separator that ends `folder`.
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace veltrane
