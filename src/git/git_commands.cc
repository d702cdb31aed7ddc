#include "git/git_commands.h"

#include "git/git_commit.h"
#include "git/git_diff.h"
#include "git/git_overview.h"
#include "git/git_stage.h"

namespace veltrane {

void register_git_commands(CommandTable& table) {
  table.add({"git_overview",
             {{"root", ArgType::kString}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(git_overview(args.str("root")));
             }});
  table.add({"git_diff",
             {{"root", ArgType::kString},
              {"path", ArgType::kOptionalString},
              {"staged", ArgType::kBoolean}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(
                   git_diff(args.str("root"), args.optional_str("path"), args.boolean("staged")));
             }});
  table.add({"git_stage",
             {{"root", ArgType::kString}, {"path", ArgType::kString}, {"stage", ArgType::kBoolean}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(
                   git_stage(args.str("root"), args.str("path"), args.boolean("stage")));
             }});
  table.add({"git_commit",
             {{"root", ArgType::kString}, {"message", ArgType::kString}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(git_commit(args.str("root"), args.str("message")));
             }});
}

}  // namespace veltrane
