/*
 * Fills one local table by passing it to the register function of each area in turn, then returns
 * it by value, so every call builds a fresh table that belongs to the caller. An area whose
 * register function is not called here has no commands in the table.
 */
#include "app/all_commands.h"

#include "ai/ai_commands.h"
#include "app/account_settings.h"
#include "app/config.h"
#include "app/drafts_file.h"
#include "app/save_backups.h"
#include "app/startup_paths.h"
#include "auth/auth_commands.h"
#include "debug/debug_commands.h"
#include "git/git_commands.h"
#include "lsp/lsp_commands.h"
#include "remote/remote_commands.h"
#include "search/search_commands.h"
#include "streams/stream_commands.h"
#include "terminal/terminal_commands.h"
#include "watch/watch_commands.h"
#include "workspace/workspace_commands.h"

namespace veltrane {

CommandTable build_command_table() {
  CommandTable table;
  register_workspace_commands(table);
  register_git_commands(table);
  register_ai_commands(table);
  register_auth_commands(table);
  register_stream_commands(table);
  register_search_commands(table);
  register_terminal_commands(table);
  register_watch_commands(table);
  register_lsp_commands(table);
  register_debug_commands(table);
  register_remote_commands(table);
  // Registered in place, as it needs neither arguments nor context: the handler just wraps the
  // version constant in JSON.
  table.add(
      {"app_version", {}, Lane::kImmediate, [](const Args&, const AppContext&) -> Result<Json> {
         return Json(config::kVersion);
       }});
  register_startup_paths_command(table);
  register_account_settings_command(table);
  register_drafts_commands(table);
  register_save_backup_commands(table);
  return table;
}

}  // namespace veltrane
