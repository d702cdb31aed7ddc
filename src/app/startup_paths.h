#pragma once

// The folder and files named on the command line, resolved once at start and handed to the page by
// the `startup_paths` command.

#include <string>
#include <vector>

#include "commands/command_table.h"

namespace veltrane {

// Resolves the paths named on the command line (`realpath`, relative to the current folder):
// the first folder becomes the folder to open, later folders are left out, everything else is a
// file to open, in order. A path that cannot be resolved gives "Cannot open file: " and the
// system's error text instead; whether a file can be read is left to `read_text_file`. A path
// that does not exist but ends in `:LINE` or `:LINE:COLUMN` after an existing file names that
// file at that place; a file whose name really ends so opens as itself.
StartupPaths resolve_startup_paths(const std::vector<std::string>& paths);

// {"folder": string or null, "files": [string], "places": [{"file", "line", "column"}],
//  "errors": [string]}
Json to_json(const StartupPaths& paths);

// `startup_paths`: no arguments, answers at once with the paths resolved at start.
void register_startup_paths_command(CommandTable& table);

}  // namespace veltrane
