#include "workspace/text_file.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>

#include "base/file_io.h"
#include "base/system_error.h"
#include "base/utf8.h"
#include "workspace/file_version.h"
#include "workspace/folder_listing.h"
#include "workspace/save_system.h"

namespace veltrane {
namespace {

namespace sys = save_system;

constexpr const char* kTooLarge = "File is larger than the 5 MB editor limit";
constexpr const char* kSaveFailed = "Cannot save file: ";

// How long the root of a path is: "/" here; "C:\", "C:", "\\server\share\" or "\" on Windows.
std::size_t root_length(std::string_view path) {
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':')
    return path.size() >= 3 && is_path_separator(path[2]) ? 3 : 2;
  if (path.size() >= 2 && is_path_separator(path[0]) && is_path_separator(path[1])) {
    std::size_t server_end = path.find_first_of("\\/", 2);
    if (server_end == std::string_view::npos) return path.size();
    std::size_t share_end = path.find_first_of("\\/", server_end + 1);
    return share_end == std::string_view::npos ? path.size() : share_end + 1;
  }
#endif
  return !path.empty() && is_path_separator(path[0]) ? 1 : 0;
}

std::size_t last_separator(std::string_view path) {
#ifdef _WIN32
  return path.find_last_of("\\/");
#else
  return path.rfind('/');
#endif
}

// The parent folder text of a path, the way a path library takes it: trailing separators are
// ignored, a bare name has an empty parent, and a root has none.
bool parent_of(const std::string& path, std::string& parent) {
  const std::size_t root = root_length(path);
  std::string trimmed = path;
  while (trimmed.size() > std::max<std::size_t>(root, 1) && is_path_separator(trimmed.back()))
    trimmed.pop_back();
  if (trimmed.size() <= root) return false;
  std::size_t separator = last_separator(trimmed);
  if (separator == std::string::npos || separator < root) {
    parent = trimmed.substr(0, root);
    return true;
  }
  parent = trimmed.substr(0, separator);
  while (parent.size() > std::max<std::size_t>(root, 1) && is_path_separator(parent.back()))
    parent.pop_back();
  if (parent.size() < root) parent = trimmed.substr(0, root);
  return true;
}

constexpr std::size_t kChunk = 1 << 20;  // the probe sees the new text in chunks of 1 MiB
constexpr std::string_view kTemporaryPrefix = ".veltrane-save-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryDigits = 12;
constexpr std::string_view kBeside = ".old";  // a copy of the old text beside the file
constexpr int kStaleSeconds = 60;

SaveProbe save_probe = nullptr;

void probe(const char* step, std::size_t bytes) {
  if (save_probe != nullptr) save_probe(step, bytes);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { (void)close(); }
  int get() const { return fd_; }
  // Closes now; a failure is that of an earlier write.
  Status close() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 ? ok_status() : sys::close_file(fd);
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

std::string base_name(const std::string& path) {
  std::size_t separator = last_separator(path);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string folder_of(const std::string& path) {
  std::string folder;
  parent_of(path, folder);
  return folder.empty() ? "." : folder;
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

// Opens a new, uniquely named file in `folder`.
Result<int> create_temporary(const std::string& folder, std::string_view suffix,
                             std::string& temp_path) {
  Result<int> fd = fail("");
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp_path =
        join_path(folder, std::string(kTemporaryPrefix) + random_digits() + std::string(suffix));
    fd = sys::create_new_file(temp_path);
    if (fd) return fd;
    if (sys::path_facts(temp_path).ok()) continue;  // the name is taken: another one
    return fd;
  }
  return fd;
}

// Copies `size` bytes from the start of `from` to the descriptor `to`.
Status copy_bytes(int from, int to, std::uint64_t size) {
  Status at_start = sys::seek_start(from);
  if (!at_start) return at_start;
  std::string buffer(static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size + 1)), '\0');
  std::uint64_t offset = 0;
  while (offset < size) {
    std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - offset));
    Result<std::size_t> n = read_into(from, buffer.data(), want);
    if (!n) return fail(n.error());
    if (*n == 0) break;  // the file shrank meanwhile
    Status written = write_all(to, buffer.data(), *n);
    if (!written) return written;
    offset += *n;
  }
  return ok_status();
}

// A flushed copy of the open file's old text: in the backup folder when one is given and takes
// it, else beside the file. Returns the copy's path.
Result<std::string> back_up(int fd, std::uint64_t size, const std::string& target,
                            const SaveOptions& options) {
  std::string error;
  auto try_folder = [&](const std::string& folder, const std::string& name) -> bool {
    std::string path = join_path(folder, name);
    Result<int> copy = sys::create_new_file(path);
    if (!copy) {
      error = copy.error();
      return false;
    }
    Descriptor guard(*copy);
    Status copied = copy_bytes(fd, *copy, size);
    if (copied) copied = sys::flush(*copy);
    if (copied) copied = guard.close();
    if (!copied) {
      error = copied.error();
      (void)guard.close();
      sys::remove_file(path);
      return false;
    }
    sys::sync_folder(folder);
    error = path;
    return true;
  };
  if (!options.backup_folder.empty()) {
    std::string folder = options.backup_folder.string();
    sys::make_private_folder(folder);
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
Status restore(int fd, const std::string& copy_path, std::uint64_t size) {
  Result<int> copy = sys::open_reading(copy_path);
  if (!copy) return fail(copy.error());
  Descriptor guard(*copy);
  Status copied = sys::seek_start(fd);
  if (copied) copied = copy_bytes(*copy, fd, size);
  if (copied) copied = sys::truncate_file(fd, size);
  if (copied) copied = sys::flush(fd);
  return copied;
}

// Writes over the file itself, for the cases where a new file renamed over it would lose
// something. A flushed copy of the old text exists before the first byte is overwritten and is
// removed once the new text is flushed; the space is claimed first, so a full disk refuses the
// save with the old text untouched.
Status write_in_place(const std::string& target, const std::string& content,
                      const SaveOptions& options) {
  Result<int> opened = sys::open_for_update(target);
  if (!opened) return fail(kSaveFailed + opened.error());
  Descriptor file(*opened);
  const int fd = *opened;
  Result<sys::FileFacts> facts = sys::descriptor_facts(fd);
  if (!facts) return fail(kSaveFailed + facts.error());
  if (!facts->regular) {
    // A device or a pipe has no old text to keep.
    Status written = write_all(fd, content.data(), content.size());
    if (!written) return fail(kSaveFailed + written.error());
    return ok_status();
  }

  auto copy = back_up(fd, facts->size, target, options);
  if (!copy) return fail(kSaveFailed + copy.error());
  probe("backup", 0);

  if (!content.empty()) {
    Status claimed = sys::claim_space(fd, content.size());
    if (!claimed) {
      sys::remove_file(*copy);
      return fail(kSaveFailed + claimed.error());
    }
  }
  probe("claimed", 0);

  Status written = sys::seek_start(fd);
  if (written) written = write_chunks(fd, content, "in-place");
  if (written) written = sys::truncate_file(fd, content.size());
  if (written) written = sys::flush(fd);
  if (written) {
    probe("flushed", content.size());
    sys::remove_file(*copy);
    return ok_status();
  }
  if (restore(fd, *copy, facts->size)) {
    sys::remove_file(*copy);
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
  Result<sys::FileFacts> facts = sys::path_facts(path);
  if (!facts) return fail("Cannot open file: " + facts.error());
  if (!facts->regular) return fail("This is not a file");
  if (facts->size > kEditorSizeLimit) return fail(kTooLarge);

  constexpr const char* kUnreadable = "This file is not UTF-8 text or cannot be read: ";
  Result<int> fd = sys::open_reading(path);
  if (!fd) return fail(kUnreadable + fd.error());
  Descriptor file(*fd);
  // The read itself has no limit: a file that grew since its size was taken is read whole.
  std::string content(static_cast<std::size_t>(facts->size) + 1, '\0');
  std::size_t length = 0;
  for (;;) {
    Result<std::size_t> n = read_into(*fd, content.data() + length, content.size() - length);
    if (!n) return fail(kUnreadable + n.error());
    length += *n;
    if (length < content.size()) break;
    content.resize(content.size() + 65536);
  }
  content.resize(length);
  if (!utf8::is_valid(content))
    return fail(std::string(kUnreadable) + "stream did not contain valid UTF-8");
  return TextFile{path, std::move(content)};
}

Status write_text_file(const std::string& path, const std::string& content,
                       const SaveOptions& options) {
  if (content.size() > kEditorSizeLimit) return fail(kTooLarge);
  if (holds_nul(path)) return fail(kSaveFailed + std::string(kNulInPathText));

  std::string parent;
  if (!parent_of(path, parent) || parent.empty())
    return fail("Destination directory does not exist");
  // A folder that is not there is named as missing; one the system will not let the user reach
  // is refused in the system's own words.
  bool parent_missing = false;
  Result<sys::FileFacts> parent_facts = sys::path_facts(parent, &parent_missing);
  if (!parent_facts && !parent_missing) return fail(kSaveFailed + parent_facts.error());
  if (!parent_facts || !parent_facts->folder) return fail("Destination directory does not exist");
  if (Result<sys::FileFacts> named = sys::path_facts(path); named && named->folder) {
    return fail("Destination is a directory");
  }

  // A link stays a link: the new text replaces the file it points to, or creates it.
  auto resolved = sys::final_target(path);
  if (!resolved) return fail(kSaveFailed + resolved.error());
  const std::string& target = *resolved;

  Result<sys::FileFacts> old = sys::path_facts(target);
  const bool exists = old.ok();
  if (exists) {
    if (old->folder) return fail("Destination is a directory");
    // An existing file the user may not write stays refused.
    Status writable = sys::check_writable(target);
    if (!writable) return fail(kSaveFailed + writable.error());
    // Only a write in place reaches every name of a file with several hard links.
    if (!old->regular || old->links > 1) return write_in_place(target, content, options);
  }

  const std::string folder = folder_of(target);
  sys::remove_stale_temporaries(folder, kStaleSeconds);
  std::string temp_path;
  Result<int> created = create_temporary(folder, kTemporarySuffix, temp_path);
  if (!created) {
    // The folder takes no new file (no access, no free inode): the old file is written in place.
    if (exists) return write_in_place(target, content, options);
    return fail(kSaveFailed + created.error());
  }
  Descriptor temp(*created);
  std::optional<sys::FileFacts> old_facts;
  if (exists) old_facts = *old;
  bool kept = sys::keep_metadata(
      *created, exists ? std::optional<std::string>(target) : std::nullopt, old_facts);
  if (!kept && exists) {
    (void)temp.close();
    sys::remove_file(temp_path);
    return write_in_place(target, content, options);
  }

  Status written = write_chunks(*created, content, "temporary");
  if (written) written = sys::flush(*created);
  Status closed = temp.close();
  if (written && !closed) written = closed;
  if (!written) {
    sys::remove_file(temp_path);
    return fail(kSaveFailed + written.error());
  }
  bool refused = false;
  Status replaced = sys::replace(temp_path, target, exists, refused);
  if (!replaced) {
    sys::remove_file(temp_path);
    // A sticky folder, a file in use or mounted on its own: the replacement is refused, the
    // write in place is not.
    if (exists && refused) return write_in_place(target, content, options);
    return fail(kSaveFailed + replaced.error());
  }
  sys::sync_folder(folder);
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
