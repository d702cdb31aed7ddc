/*
 * Resolves a folder path in stages and returns the canonical form only when it names a folder.
 */
#include "workspace/project_root.h"

#include <cerrno>

#include "base/canonical_path.h"
#include "base/system_error.h"

namespace veltrane {

Result<std::string> check_project_root(const std::string& root) {
  if (root.empty()) return fail("Cannot open folder: " + system_error_text(ENOENT));
  // A C string ends at its first NUL, so system calls would see a shorter path.
  if (holds_nul(root)) return fail(std::string("Cannot open folder: ") + kNulInPathText);
  auto resolved = canonical_path(root);
  if (!resolved) return fail("Cannot open folder: " + resolved.error());
  auto folder = is_folder(*resolved);
  if (!folder) return fail("Cannot open folder: " + folder.error());
  if (!*folder) return fail("Not a directory");
  return std::move(*resolved);
}

}  // namespace veltrane
