#pragma once

#include "commands/command_table.h"

namespace veltrane {

// The AI services: Ollama and Gemini.
void register_ai_commands(CommandTable& table);

}  // namespace veltrane
