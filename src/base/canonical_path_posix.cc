/*
 * Answers both path questions through realpath and stat, which follow links and fail when the path
 * does not exist.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "base/canonical_path.h"
#include "base/system_error.h"

namespace veltrane {

Result<std::string> canonical_path(const std::string& path) {
  // With a null buffer realpath allocates the result, which free must release.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return fail(last_system_error_text());
  return std::string(resolved.get());
}

Result<bool> is_folder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(last_system_error_text());
  return S_ISDIR(st.st_mode);
}

}  // namespace veltrane
