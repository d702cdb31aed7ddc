#include "app/startup_paths.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "base/system_error.h"

namespace veltrane {

StartupPaths resolve_startup_paths(const std::vector<std::string>& paths) {
  StartupPaths result;
  for (const std::string& path : paths) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) {
      result.errors.push_back("Cannot open file: " + last_system_error_text());
      continue;
    }
    struct stat info {};
    if (::stat(resolved.get(), &info) == 0 && S_ISDIR(info.st_mode)) {
      if (!result.folder) result.folder = resolved.get();
    } else {
      result.files.emplace_back(resolved.get());
    }
  }
  return result;
}

Json to_json(const StartupPaths& paths) {
  Json reply = Json::object();
  reply["folder"] = paths.folder ? Json(*paths.folder) : Json();
  reply["files"] = paths.files;
  reply["errors"] = paths.errors;
  return reply;
}

void register_startup_paths_command(CommandTable& table) {
  table.add({"startup_paths",
             {},
             Lane::kImmediate,
             [](const Args&, const AppContext& context) -> Result<Json> {
               return to_json(context.startup_paths);
             }});
}

}  // namespace veltrane
