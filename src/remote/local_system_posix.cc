/*
 * Asks the system through `uname` and the /proc/self/exe link, and answers with empty strings when
 * either fails, never with an error.
 */
#include <sys/utsname.h>

#include <filesystem>
#include <system_error>

#include "remote/local_system.h"

namespace veltrane {

SystemKind local_system() {
  struct utsname names {};
  if (::uname(&names) != 0) return {};
  return {names.sysname, names.machine};
}

std::string this_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

}  // namespace veltrane
