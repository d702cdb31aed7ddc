#include "ai/ai_commands.h"

namespace veltrane {

void register_ai_commands(CommandTable& /*table*/) {}

}  // namespace veltrane
