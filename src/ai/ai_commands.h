#pragma once

// Registers the two AI commands, `ollama_chat` and `gemini_chat`, on the shared pool of AI workers.

#include "commands/command_table.h"

namespace veltrane {

// The AI services: Ollama and Gemini.
void register_ai_commands(CommandTable& table);

}  // namespace veltrane
