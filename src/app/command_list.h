#pragma once

// The list of commands and window facilities printed by the hidden `--list-commands` flag, which
// the page's tests compare with their typed command map.

#include <string>

#include "commands/command_table.h"

namespace veltrane {

// Every name the page may send over `invoke`, one line each: the commands of `table` in their
// order, then the window's facilities. A line is the name followed by each argument as key:type,
// separated by spaces; types are string, boolean, and string? or boolean? for an argument that may
// be null or left out. Printed by the hidden flag --list-commands, for the page's check that its
// typed command map agrees.
std::string command_list_text(const CommandTable& table);

}  // namespace veltrane
