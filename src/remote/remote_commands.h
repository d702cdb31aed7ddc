#pragma once

// Commands for folders on other machines: open one over SSH, close it, and the hosts the
// person's SSH configuration names.

#include "commands/command_table.h"

namespace veltrane {

void register_remote_commands(CommandTable& table);

// The host names an SSH configuration's "Host" lines give, without patterns, in order.
std::vector<std::string> configured_ssh_hosts(std::string_view config_text);

}  // namespace veltrane
