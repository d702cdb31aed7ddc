#include "app/startup_paths.h"

#include "base/canonical_path.h"
#include "base/system_error.h"

namespace veltrane {

StartupPaths resolve_startup_paths(const std::vector<std::string>& paths) {
  StartupPaths result;
  for (const std::string& path : paths) {
    auto resolved = canonical_path(path);
    if (!resolved) {
      result.errors.push_back("Cannot open file: " + resolved.error());
      continue;
    }
    auto folder = is_folder(*resolved);
    if (folder && *folder) {
      if (!result.folder) result.folder = *resolved;
    } else {
      result.files.push_back(*resolved);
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
