#include "git/git_commands.h"

#include "git/git_commit.h"
#include "git/git_diff.h"
#include "git/git_index_text.h"
#include "git/git_operation.h"
#include "git/git_overview.h"
#include "git/git_stage.h"
#include "git/git_stage_hunks.h"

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
  // The editor's change marks and hunks.
  table.add({"git_index_text",
             {{"folder", ArgType::kString}, {"path", ArgType::kString}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(git_index_text(args.str("folder"), args.str("path")));
             }});
  table.add({"git_head_text",
             {{"folder", ArgType::kString}, {"path", ArgType::kString}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(git_head_text(args.str("folder"), args.str("path")));
             }});
  table.add(
      {"git_stage_hunks",
       {{"folder", ArgType::kString}, {"path", ArgType::kString}, {"hunks", ArgType::kString}},
       Lane::kGit,
       [](const Args& args, const AppContext&) -> Result<Json> {
         return to_reply(git_stage_hunks(args.str("folder"), args.str("path"), args.str("hunks")));
       }});
  // A merge, rebase, cherry-pick or revert that stopped on conflicts.
  table.add({"git_operation",
             {{"root", ArgType::kString}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(git_operation(args.str("root")));
             }});
  table.add({"git_operation_end",
             {{"root", ArgType::kString}, {"action", ArgType::kString}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(git_operation_end(args.str("root"), args.str("action")));
             }});
}

}  // namespace veltrane
