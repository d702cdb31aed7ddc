/*
 * Decides whether this is an installed copy by looking for a marker file near the running
 * executable, whose path comes from the /proc/self/exe link. A link that cannot be read gives the
 * same empty answer as a missing marker.
 */
#include "app/install_mode.h"

#include <system_error>

#include "app/config.h"

namespace veltrane {
namespace {

bool holds_marker(const std::filesystem::path& folder) {
  std::error_code error;
  // The error_code overload turns a missing or unreadable path into false instead of an exception.
  return std::filesystem::is_regular_file(folder / config::kInstallMarker, error);
}

}  // namespace

std::optional<std::filesystem::path> locate_resources_for(const std::filesystem::path& executable) {
  if (executable.empty() || !executable.has_parent_path()) return std::nullopt;
  std::filesystem::path parent = executable.parent_path();
  for (const auto& candidate : {parent / "resources", parent}) {
    if (holds_marker(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> locate_resources() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return locate_resources_for(executable);
}

}  // namespace veltrane
