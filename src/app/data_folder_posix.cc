/*
 * Finds the per-user data folder from the environment and fills it with its subfolders and a
 * default settings file. Preparation can be repeated, also by several instances at once: what
 * exists is kept, and only the instance that creates the settings file writes to it.
 */
#include "app/data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/config.h"
#include "base/file_io.h"
#include "base/system_error.h"

namespace veltrane {
namespace {

// Creates a folder and its missing parents; an existing folder is success.
int create_folders(const std::string& path) {
  std::string partial;
  std::size_t pos = 0;
  // Each round ends the prefix one slash further: /a/b makes /a, then the whole path once find
  // gives npos. Searching from pos + 1 skips the leading slash.
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return errno;
  }
  // mkdir also reports EEXIST for a plain file, so the result is checked here; stat follows links,
  // so a link to a folder passes.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return EEXIST;
  return 0;
}

}  // namespace

Result<std::filesystem::path> default_data_folder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative value is ignored and HOME is tried instead.
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / config::kIdentifier;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / ".local" / "share" / config::kIdentifier;
  }
  return fail("Cannot find the data folder: neither XDG_DATA_HOME nor HOME is set");
}

Status prepare_data_folders(const std::filesystem::path& data_folder) {
  for (const char* name : {"settings", "logs", "backups", "snippets", "extensions", "workspaces"}) {
    int error = create_folders((data_folder / name).string());
    if (error != 0)
      return fail(std::string("Cannot create ") + name + ": " + system_error_text(error));
  }
  std::string settings = (data_folder / "settings" / "app.json").string();
  struct stat st {};
  // lstat does not follow links, so even a dangling link counts as present.
  if (::lstat(settings.c_str(), &st) == 0) return ok_status();

  int fd = ::open(settings.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return ok_status();  // another instance was faster
    return fail("Cannot initialize settings: " + last_system_error_text());
  }
  Status written = write_all(fd, kDefaultAppJson, std::strlen(kDefaultAppJson));
  ::close(fd);
  if (!written) return fail("Cannot initialize settings: " + written.error());
  return ok_status();
}

}  // namespace veltrane
