/*
 * Fills a CommandTable with the workspace commands, each entry giving a name, its typed arguments,
 * a lane and a handler. The handlers hold almost no logic: they pull arguments out by key, pass
 * them to a workspace function and turn its outcome into JSON. The key read in a handler must
 * match the one declared in its own entry, since the two are tied only by the string. Handlers
 * keep no state between calls; folders that depend on the running program come from the AppContext
 * passed to each call.
 */
#include "workspace/workspace_commands.h"

#include "workspace/addons.h"
#include "workspace/command_runner.h"
#include "workspace/file_version.h"
#include "workspace/project_entry.h"
#include "workspace/project_search.h"
#include "workspace/project_tree.h"
#include "workspace/text_file.h"

namespace veltrane {
namespace {

// An unset locator and a locator that finds nothing both come out as nullopt, so the add-on
// handlers have a single "no resources" case. The check comes first because calling an empty
// std::function throws. Nothing is cached, so a folder that appears later is picked up by the next
// call.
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
               return to_reply(read_text_file(args.str("path")));
             }});
  table.add({"write_text_file",
             {{"path", ArgType::kString},
              {"content", ArgType::kString},
              {"expectedVersion", ArgType::kOptionalString}},
             Lane::kWorkspace,
             [](const Args& args, const AppContext& context) -> Result<Json> {
               // Never over a change the editor did not see.
               if (const auto& expected = args.optional_str("expectedVersion")) {
                 // The version test runs before any save option is built, so a mismatch returns
                 // its error and the write is not reached. Without expectedVersion the test is
                 // skipped and the text is written unconditionally.
                 auto unchanged = check_disk_version(args.str("path"), *expected);
                 if (!unchanged) return std::move(unchanged).take_error();
               }
               // A file written in place keeps a copy of its old text here until it is saved.
               SaveOptions options;
               // An empty data folder leaves backup_folder at its default; joining it anyway would
               // give the relative path "backups", which depends on the current directory.
               if (!context.data_folder.empty())
                 options.backup_folder = context.data_folder / "backups";
               return to_reply(write_text_file(args.str("path"), args.str("content"), options));
             }});
  table.add({"text_file_version",
             {{"path", ArgType::kString}},
             Lane::kWorkspace,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(disk_version(args.str("path")));
             }});
  table.add({"list_project",
             {{"root", ArgType::kString}},
             Lane::kWorkspace,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(list_project(args.str("root")));
             }});
  table.add({"search_project",
             {{"root", ArgType::kString}, {"query", ArgType::kString}},
             Lane::kWorkspace,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(search_project(args.str("root"), args.str("query")));
             }});
  table.add({"search_project_extent",
             {{"root", ArgType::kString}},
             Lane::kWorkspace,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(search_project_extent(args.str("root")));
             }});
  table.add(
      {"create_project_entry",
       {{"root", ArgType::kString}, {"name", ArgType::kString}, {"directory", ArgType::kBoolean}},
       Lane::kWorkspace,
       [](const Args& args, const AppContext&) -> Result<Json> {
         return to_reply(
             create_project_entry(args.str("root"), args.str("name"), args.boolean("directory")));
       }});
  // The root is optional here, unlike in the project commands above, and is handed on still
  // optional, so run_project_command decides what a missing one means.
  table.add({"run_project_command",
             {{"root", ArgType::kOptionalString}, {"command", ArgType::kString}},
             Lane::kRunner,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(run_project_command(args.optional_str("root"), args.str("command")));
             }});
  // Kept off the kRunner lane that run_project_command uses, so a stop request does not share a
  // lane with the command it is meant to end.
  table.add({"stop_project_command",
             {},
             Lane::kImmediate,
             [](const Args&, const AppContext&) -> Result<Json> {
               return Json(stop_project_command());
             }});
  table.add({"list_installed_plugins",
             {},
             Lane::kWorkspace,
             [](const Args&, const AppContext& context) -> Result<Json> {
               // Plugins have two sources, the resources folder and the data folder, while
               // templates and the edition below depend on resources alone.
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
