#include "workspace/workspace_commands.h"

#include "workspace/addons.h"
#include "workspace/command_runner.h"
#include "workspace/project_entry.h"
#include "workspace/project_search.h"
#include "workspace/project_tree.h"
#include "workspace/text_file.h"

namespace veltrane {
namespace {

std::optional<std::filesystem::path> find_resources(const AppContext& context) {
  if (!context.locate_resources) return std::nullopt;
  return context.locate_resources();
}

}  // namespace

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
  table.add({"list_project",
             {{"root", ArgType::kString}},
             Lane::kWorkspace,
             [](const Args& args, const AppContext&) -> Result<Json> {
               auto tree = list_project(args.str("root"));
               if (!tree) return std::move(tree).take_error();
               return to_json(*tree);
             }});
  table.add({"search_project",
             {{"root", ArgType::kString}, {"query", ArgType::kString}},
             Lane::kWorkspace,
             [](const Args& args, const AppContext&) -> Result<Json> {
               auto hits = search_project(args.str("root"), args.str("query"));
               if (!hits) return std::move(hits).take_error();
               return to_json(*hits);
             }});
  table.add(
      {"create_project_entry",
       {{"root", ArgType::kString}, {"name", ArgType::kString}, {"directory", ArgType::kBoolean}},
       Lane::kWorkspace,
       [](const Args& args, const AppContext&) -> Result<Json> {
         auto created =
             create_project_entry(args.str("root"), args.str("name"), args.boolean("directory"));
         if (!created) return std::move(created).take_error();
         return Json(*created);
       }});
  table.add({"run_project_command",
             {{"root", ArgType::kOptionalString}, {"command", ArgType::kString}},
             Lane::kRunner,
             [](const Args& args, const AppContext&) -> Result<Json> {
               auto output = run_project_command(args.optional_str("root"), args.str("command"));
               if (!output) return std::move(output).take_error();
               return to_json(*output);
             }});
  table.add({"list_installed_plugins",
             {},
             Lane::kWorkspace,
             [](const Args&, const AppContext& context) -> Result<Json> {
               return to_json(list_installed_plugins(find_resources(context), context.data_folder));
             }});
  table.add({"list_installed_templates",
             {},
             Lane::kWorkspace,
             [](const Args&, const AppContext& context) -> Result<Json> {
               return to_json(list_installed_templates(find_resources(context)));
             }});
  table.add({"edition_info",
             {},
             Lane::kWorkspace,
             [](const Args&, const AppContext& context) -> Result<Json> {
               return to_json(edition_info(find_resources(context)));
             }});
}

}  // namespace veltrane
