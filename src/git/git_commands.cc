#include "git/git_commands.h"

#include "git/git_commit.h"
#include "git/git_diff.h"
#include "git/git_overview.h"
#include "git/git_stage.h"

namespace veltrane {

void register_git_commands(CommandTable& table) {
  table.add({"git_overview",
             {{"root", ArgType::kString}},
             Lane::kWorkspace,
             [](const Args& args, const AppContext&) -> Result<Json> {
               auto overview = git_overview(args.str("root"));
               if (!overview) return std::move(overview).take_error();
               return to_json(*overview);
             }});
  table.add({"git_diff",
             {{"root", ArgType::kString},
              {"path", ArgType::kOptionalString},
              {"staged", ArgType::kBoolean}},
             Lane::kWorkspace,
             [](const Args& args, const AppContext&) -> Result<Json> {
               auto diff =
                   git_diff(args.str("root"), args.optional_str("path"), args.boolean("staged"));
               if (!diff) return std::move(diff).take_error();
               return Json(std::move(*diff));
             }});
  table.add({"git_stage",
             {{"root", ArgType::kString}, {"path", ArgType::kString}, {"stage", ArgType::kBoolean}},
             Lane::kWorkspace,
             [](const Args& args, const AppContext&) -> Result<Json> {
               auto staged = git_stage(args.str("root"), args.str("path"), args.boolean("stage"));
               if (!staged) return std::move(staged).take_error();
               return Json(nullptr);
             }});
  table.add({"git_commit",
             {{"root", ArgType::kString}, {"message", ArgType::kString}},
             Lane::kWorkspace,
             [](const Args& args, const AppContext&) -> Result<Json> {
               auto report = git_commit(args.str("root"), args.str("message"));
               if (!report) return std::move(report).take_error();
               return Json(std::move(*report));
             }});
}

}  // namespace veltrane
