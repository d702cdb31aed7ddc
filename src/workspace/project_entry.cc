#include "workspace/project_entry.h"

#include "base/utf8.h"
#include "workspace/folder_listing.h"
#include "workspace/project_root.h"

namespace veltrane {
namespace {

constexpr const char* kInvalidName = "Недопустимое имя файла или папки";
constexpr std::u32string_view kReserved = U"\\/:*?\"<>|";

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

bool is_valid_entry_name(std::string_view name) {
  if (name.empty() || name.size() > kEntryNameLimit) return false;
  if (name == "." || name == "..") return false;
  if (name.back() == '.' || name.back() == ' ') return false;
  if (!utf8::is_valid(name)) return false;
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
