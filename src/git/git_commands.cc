#include "git/git_commands.h"

namespace veltrane {

void register_git_commands(CommandTable& /*table*/) {}

}  // namespace veltrane
