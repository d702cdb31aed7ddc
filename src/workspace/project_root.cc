#include "workspace/project_root.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "base/system_error.h"

namespace veltrane {

Result<std::string> check_project_root(const std::string& root) {
  if (root.empty()) return fail("Cannot open folder: " + system_error_text(ENOENT));
  if (holds_nul(root)) return fail(std::string("Cannot open folder: ") + kNulInPathText);
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(root.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return fail("Cannot open folder: " + last_system_error_text());
  struct stat st {};
  if (::stat(resolved.get(), &st) != 0)
    return fail("Cannot open folder: " + last_system_error_text());
  if (!S_ISDIR(st.st_mode)) return fail("Not a directory");
  return std::string(resolved.get());
}

}  // namespace veltrane
