#include "lsp/server_process.h"

// Language servers are not part of the Windows build yet (CreateProcess with pipes in a job object
// would serve them): starting one fails with kNoLanguageServersText.

namespace veltrane::lsp {

Result<std::shared_ptr<ServerProcess>> ServerProcess::start(
    const std::vector<std::string>&, const std::string&,
    const std::vector<std::pair<std::string, std::string>>&) {
  return fail(kNoLanguageServersText);
}

ServerProcess::~ServerProcess() = default;
Status ServerProcess::write(std::string_view) { return fail(kNoLanguageServersText); }
void ServerProcess::wake() {}
ServerProcess::Read ServerProcess::exchange(std::string& bytes, std::chrono::milliseconds) {
  bytes.clear();
  return Read::kClosed;
}
bool ServerProcess::exited() { return true; }
void ServerProcess::terminate_group() {}
void ServerProcess::kill_group() {}
void ServerProcess::signal_group(int) {}
int ServerProcess::wait_exit() { return exit_code_; }
std::string ServerProcess::stderr_tail() { return {}; }
void ServerProcess::send_pending() {}
void ServerProcess::drain_stderr() {}

}  // namespace veltrane::lsp
