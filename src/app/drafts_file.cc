/*
 * Registers the two commands that save and load the page's drafts as one file in the data folder.
 * Both get the path from the same helper, which fails when the context has no data folder, and
 * both go through the text file functions used for documents.
 */
#include "app/drafts_file.h"

#include <filesystem>

#include "workspace/text_file.h"

namespace veltrane {
namespace {

Result<std::filesystem::path> drafts_path(const AppContext& context) {
  if (context.data_folder.empty()) return fail(std::string("There is no data folder"));
  return context.data_folder / kDraftsFileName;
}

}  // namespace

void register_drafts_commands(CommandTable& table) {
  table.add({"drafts_write",
             {{"content", ArgType::kString}},
             Lane::kWorkspace,
             [](const Args& args, const AppContext& context) -> Result<Json> {
               auto path = drafts_path(context);
               if (!path) return std::move(path).take_error();
               std::error_code error;
               // The error code overload keeps a failure from throwing; the reply is made from the
               // result of the write that follows.
               std::filesystem::create_directories(context.data_folder, error);
               return to_reply(write_text_file(path->string(), args.str("content")));
             }});
  table.add({"drafts_read",
             {},
             Lane::kWorkspace,
             [](const Args&, const AppContext& context) -> Result<Json> {
               auto path = drafts_path(context);
               if (!path) return std::move(path).take_error();
               std::error_code error;
               // Having no drafts yet is a normal state, so it is answered with null before the
               // read could turn it into an error.
               if (!std::filesystem::exists(*path, error)) return Json(nullptr);
               auto file = read_text_file(path->string());
               if (!file) return std::move(file).take_error();
               return Json(file->content);
             }});
}

}  // namespace veltrane
