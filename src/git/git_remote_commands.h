#pragma once

// Fetch, pull and push as streams (progress, questions for the person, the end), and the
// answers to those questions.

#include "commands/command_table.h"

namespace veltrane {

void register_git_remote_commands(CommandTable& table);

}  // namespace veltrane
