#include "git/askpass.h"

namespace veltrane {

// Questions from Git runs are not passed to the window on Windows yet: Git's own credential
// manager asks there.
Result<std::unique_ptr<AskpassServer>> AskpassServer::start(AskpassAnswerer) {
  return fail("Questions from Git are not available on this system");
}

EnvironmentVariables askpass_declining_variables() { return {}; }

bool started_to_ask() { return false; }

int answer_question(const std::string&) { return 1; }

}  // namespace veltrane
