#pragma once

// A copy of the page's drafts (the open documents' unsaved texts) in the data folder, written
// through the same flushed, atomic save as documents, so that the last keys survive a kill a
// moment after they were typed; the web view's own storage reaches the disk only later.
//
// drafts_write {content}: replaces the copy (JSON text of the page's choosing).
// drafts_read {}: the copy, or null when there is none.

#include "commands/command_table.h"

namespace veltrane {

inline constexpr const char* kDraftsFileName = "drafts.json";

void register_drafts_commands(CommandTable& table);

}  // namespace veltrane
