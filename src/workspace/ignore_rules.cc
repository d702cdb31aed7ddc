#include "workspace/ignore_rules.h"

#include <array>

#include "base/utf8.h"

namespace veltrane {
namespace {

constexpr std::array<std::string_view, 7> kIgnoredNames = {"node_modules", "target", ".git", "dist",
                                                           "build",        ".next",  ".venv"};

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The last normal component of a path: trailing separators and "." components are passed over;
// a path ending in ".." (or one made of separators only) has none.
std::string_view last_component(std::string_view path) {
  for (;;) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (path.empty()) return {};
    std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == ".") {
      // "a/." names "a"; a lone "." has no file name.
      if (slash == std::string_view::npos) return {};
      path = path.substr(0, slash);
      continue;
    }
    if (name == "..") return {};
    return name;
  }
}

}  // namespace

bool is_ignored_name(std::string_view name) {
  // Every ignored name is 4 to 12 bytes long: most names are refused by length alone.
  if (name.size() < 4 || name.size() > 12) return false;
  for (std::string_view ignored : kIgnoredNames) {
    if (equals_ascii_case_insensitive(name, ignored)) return true;
  }
  return false;
}

bool is_ignored_entry(std::string_view path) {
  std::string_view name = last_component(path);
  if (name.empty() || !utf8::is_valid(name)) return false;
  return is_ignored_name(name);
}

}  // namespace veltrane
