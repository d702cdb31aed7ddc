/*
 * Builds a version string from the length and a hash of some bytes, and gets a file's current
 * version by reading the whole file and passing its bytes to the same function, so a version made
 * from text in memory can be compared with one made from disk.
 */
#include "workspace/file_version.h"

#include <cstdint>
#include <cstdio>

#include "base/file_io.h"
#include "workspace/save_system.h"

namespace veltrane {

std::string content_version(std::string_view bytes) {
  // FNV-1a, 64 bits: not a defence against someone crafting a collision, only a check that the
  // text is still the one that was read.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  // With a 64-bit size this needs at most 20 digits, a dash, 16 hex digits and the terminator, 38
  // bytes in all.
  char text[48];
  std::snprintf(text, sizeof text, "%zu-%016llx", bytes.size(),
                static_cast<unsigned long long>(hash));
  return text;
}

Result<std::string> disk_version(const std::string& path) {
  bool missing = false;
  Result<int> opened = save_system::open_reading(path, &missing);
  if (!opened) {
    if (missing) return std::string("missing");
    return std::move(opened).take_error();
  }
  const int fd = *opened;
  std::string bytes;
  std::size_t used = 0;
  while (true) {
    bytes.resize(used + 65536);
    auto count = read_into(fd, bytes.data() + used, bytes.size() - used);
    if (!count) {
      (void)save_system::close_file(fd);
      return std::move(count).take_error();
    }
    used += *count;
    // Room left over means the end of the file. A file of exactly 65536 bytes fills the first
    // buffer, so a second pass has to read 0 bytes.
    if (used < bytes.size()) break;
  }
  (void)save_system::close_file(fd);
  bytes.resize(used);
  return content_version(bytes);
}

Status check_disk_version(const std::string& path, const std::string& expected) {
  auto current = disk_version(path);
  if (!current) return std::move(current).take_error();
  if (*current != expected) return fail(kChangedOnDiskText);
  return Ok{};
}

}  // namespace veltrane
