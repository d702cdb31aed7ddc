#pragma once

// Copies of old texts left in the data folder's "backups" by a save in place that did not finish
// (the program was killed between the copy and the end of the write). At the next start the page
// takes them back as documents, so the text is not lost, and then discards them.
//
// save_backups_list {}: [{"name": the file's name, "path": the copy, "content": its text}], at
// most kMaxSaveBackups, each at most the editor's size limit; copies that are not UTF-8 text are
// left where they are.
// save_backup_discard {path}: removes one copy; only copies in that folder.

#include <cstddef>

#include "commands/command_table.h"

namespace veltrane {

inline constexpr std::size_t kMaxSaveBackups = 20;

void register_save_backup_commands(CommandTable& table);

}  // namespace veltrane
