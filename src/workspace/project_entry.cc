/*
 * Turns a requested name into one new entry directly under a project folder. The root is resolved
 * first, then the trimmed name is checked, and only a name that passes is joined to the canonical
 * root and handed to create_new_entry. The first step to fail ends the call with its error, so a
 * refused name changes nothing on disk.
 */
#include "workspace/project_entry.h"

#include "base/utf8.h"
#include "workspace/folder_listing.h"
#include "workspace/project_root.h"

namespace veltrane {
namespace {

constexpr const char* kInvalidName = "Недопустимое имя файла или папки";
// Both slashes are refused on every platform, so an accepted name stays a single path component.
constexpr std::u32string_view kReserved = U"\\/:*?\"<>|";

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool is_windows_device_name(std::string_view name) {
  // Cuts at the first dot, so "NUL.tar.gz" is judged as "NUL"; without a dot the whole name is
  // kept.
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = ascii_upper(c);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
      base == "CONOUT$") {
    return true;
  }
  if (base.size() < 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)) {
    return false;
  }
  // The superscript digits take two UTF-8 bytes each, hence the string comparisons. "COM10" leaves
  // "10", which matches nothing.
  std::string_view digit = std::string_view(base).substr(3);
  return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\u00b9" ||
         digit == "\u00b2" || digit == "\u00b3";
}

bool is_valid_entry_name(std::string_view name) {
  if (name.empty() || name.size() > kEntryNameLimit) return false;
  if (name == "." || name == "..") return false;
  if (name.back() == '.' || name.back() == ' ') return false;
  // Must come before the loop below, which decodes the bytes as UTF-8.
  if (!utf8::is_valid(name)) return false;
  if (kDeviceNamesReserved && is_windows_device_name(name)) return false;
  std::size_t i = 0;
  while (i < name.size()) {
    char32_t c = utf8::decode_at(name, i);
    if (is_control(c) || kReserved.find(c) != std::u32string_view::npos) return false;
  }
  return true;
}

Result<std::string> create_project_entry(const std::string& root, const std::string& name,
                                         bool directory) {
  auto canonical = check_project_root(root);
  if (!canonical) return std::move(canonical).take_error();
  std::string_view trimmed = utf8::trim_whitespace(name);
  if (!is_valid_entry_name(trimmed)) return fail(kInvalidName);
  std::string path = join_path(*canonical, trimmed);
  Status created = create_new_entry(path, directory);
  if (!created) return std::move(created).take_error();
  return path;
}

}  // namespace veltrane
