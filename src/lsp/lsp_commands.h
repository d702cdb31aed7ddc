#pragma once

#include "commands/command_table.h"

namespace veltrane {

// lsp_servers, lsp_start (a stream of the server's messages) and lsp_send.
void register_lsp_commands(CommandTable& table);

}  // namespace veltrane
