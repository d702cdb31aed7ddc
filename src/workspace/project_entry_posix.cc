/*
 * Creates the entry with POSIX calls: a stat that follows links catches taken names, then mkdir or
 * an exclusive open has the final word.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/system_error.h"
#include "workspace/project_entry.h"

namespace veltrane {

const bool kDeviceNamesReserved = false;

Status create_new_entry(const std::string& path, bool directory) {
  struct stat st {};
  // A dangling link fails this stat and passes on, to be refused with EEXIST below.
  if (::stat(path.c_str(), &st) == 0) return fail(kEntryExistsText);
  if (directory) {
    if (::mkdir(path.c_str(), 0777) != 0) {
      // Saved because the stat below can overwrite errno.
      int error = errno;
      if (!(error == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        return fail(system_error_text(error));
      }
    }
    return ok_status();
  }
  // Create-new: never opens an existing file and never follows a link at the name.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail(last_system_error_text());
  ::close(fd);
  return ok_status();
}

}  // namespace veltrane
