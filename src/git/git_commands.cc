/*
 * Fills a CommandTable with the Git commands: an entry made here pairs a name and an argument list
 * with a handler that reads those arguments, calls one function of the Git modules and turns its
 * result into a JSON reply. The handlers hold no state and leave the AppContext unused, so rules
 * about the values, such as the length of a commit message, are kept by the functions they call.
 * register_git_commands is the way in; it adds some entries itself and calls helpers for the rest.
 * The order of registration matters, because the test compares the table's list of names in order.
 */
#include "git/git_commands.h"

#include "git/git_blame.h"
#include "git/git_branches.h"
#include "git/git_commit.h"
#include "git/git_diff.h"
#include "git/git_history.h"
#include "git/git_index_text.h"
#include "git/git_operation.h"
#include "git/git_overview.h"
#include "git/git_remote_commands.h"
#include "git/git_stage.h"
#include "git/git_stage_hunks.h"
#include "git/git_stash.h"

namespace veltrane {
namespace {

// A key stands twice in an entry, once in the argument list and once in the handler's lookup, and
// the compiler does not compare the two. Renaming an argument means changing both, together with
// the callers that send it.
void register_git_branch_commands(CommandTable& table) {
  table.add({"git_branches",
             {{"root", ArgType::kString}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(git_branches(args.str("root")));
             }});
  table.add(
      {"git_switch",
       {{"root", ArgType::kString}, {"branch", ArgType::kString}, {"remote", ArgType::kBoolean}},
       Lane::kGit,
       [](const Args& args, const AppContext&) -> Result<Json> {
         return to_reply(git_switch(args.str("root"), args.str("branch"), args.boolean("remote")));
       }});
  table.add({"git_create_branch",
             {{"root", ArgType::kString},
              {"name", ArgType::kString},
              {"start", ArgType::kOptionalString}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               // An absent start is passed on as std::nullopt and so means HEAD. An empty string
               // would arrive as a present value, so the two must not be merged here.
               return to_reply(git_create_branch(args.str("root"), args.str("name"),
                                                 args.optional_str("start")));
             }});
  table.add({"git_rename_branch",
             {{"root", ArgType::kString}, {"from", ArgType::kString}, {"to", ArgType::kString}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               // Both names are strings, so swapping from and to would still compile and would ask
               // for the opposite rename.
               return to_reply(
                   git_rename_branch(args.str("root"), args.str("from"), args.str("to")));
             }});
  table.add({"git_delete_branch",
             {{"root", ArgType::kString}, {"name", ArgType::kString}, {"force", ArgType::kBoolean}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(
                   git_delete_branch(args.str("root"), args.str("name"), args.boolean("force")));
             }});
}

void register_git_stash_and_history_commands(CommandTable& table) {
  table.add({"git_stash_push",
             {{"root", ArgType::kString},
              {"message", ArgType::kOptionalString},
              {"untracked", ArgType::kBoolean}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(git_stash_push(args.str("root"), args.optional_str("message"),
                                              args.boolean("untracked")));
             }});
  table.add({"git_stash_list",
             {{"root", ArgType::kString}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(git_stash_list(args.str("root")));
             }});
  table.add(
      {"git_stash_action",
       {{"root", ArgType::kString}, {"action", ArgType::kString}, {"index", ArgType::kString}},
       Lane::kGit,
       [](const Args& args, const AppContext&) -> Result<Json> {
         return to_reply(git_stash_action(args.str("root"), args.str("action"), args.str("index")));
       }});
  table.add({"git_log",
             {{"root", ArgType::kString}, {"path", ArgType::kOptionalString}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               // A present path makes git_log follow that one file, and a present but empty one is
               // an error there. A missing path therefore has to stay std::nullopt; replacing it
               // with "" would make the log of the whole repository fail.
               return to_reply(git_log(args.str("root"), args.optional_str("path")));
             }});
  table.add({"git_show_commit",
             {{"root", ArgType::kString},
              {"commit", ArgType::kString},
              {"path", ArgType::kOptionalString}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               // The commit name is checked before the repository, so a malformed one gives its
               // own error even when root is no repository. The path, when given, is read from the
               // folder Git runs in.
               return to_reply(git_show_commit(args.str("root"), args.str("commit"),
                                               args.optional_str("path")));
             }});
  table.add({"git_file_at",
             {{"root", ArgType::kString}, {"commit", ArgType::kString}, {"path", ArgType::kString}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               // Here the path is required and counts from the repository's top folder, unlike the
               // path of git_show_commit, so for a root below the top folder the same file needs a
               // different text in each.
               return to_reply(git_file_at(args.str("root"), args.str("commit"), args.str("path")));
             }});
}

}  // namespace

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
               // One command serves both directions: true ends in git add, false in git restore
               // --staged, as the argument lists in the test show.
               return to_reply(
                   git_stage(args.str("root"), args.str("path"), args.boolean("stage")));
             }});
  table.add({"git_commit",
             {{"root", ArgType::kString}, {"message", ArgType::kString}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(git_commit(args.str("root"), args.str("message")));
             }});
  register_git_branch_commands(table);
  register_git_stash_and_history_commands(table);
  // The helpers called here bring in git_remote_answer, the one name the test expects off Git's
  // lane: on that lane it would wait behind the very command it has to answer.
  register_git_remote_commands(table);
  register_git_blame_commands(table);
  // The editor's change marks and hunks.
  table.add({"git_index_text",
             {{"folder", ArgType::kString},
              {"path", ArgType::kString},
              {"known", ArgType::kOptionalString}},
             Lane::kGit,
             [](const Args& args, const AppContext&) -> Result<Json> {
               // known is the fourth parameter, so {} fills the third place with a default value.
               // A missing known and an empty one look the same to git_index_text.
               return to_reply(git_index_text(args.str("folder"), args.str("path"), {},
                                              args.optional_str("known").value_or("")));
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
