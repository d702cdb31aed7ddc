#include "workspace/workspace_commands.h"

#include "workspace/text_file.h"

namespace veltrane {

void register_workspace_commands(CommandTable& table) {
  table.add({"read_text_file",
             {{"path", ArgType::kString}},
             Lane::kWorkspace,
             [](const Args& args, const AppContext&) -> Result<Json> {
               auto file = read_text_file(args.str("path"));
               if (!file) return std::move(file).take_error();
               return to_json(*file);
             }});
  table.add({"write_text_file",
             {{"path", ArgType::kString}, {"content", ArgType::kString}},
             Lane::kWorkspace,
             [](const Args& args, const AppContext&) -> Result<Json> {
               auto written = write_text_file(args.str("path"), args.str("content"));
               if (!written) return std::move(written).take_error();
               return Json(nullptr);
             }});
}

}  // namespace veltrane
