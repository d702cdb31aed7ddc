// Terminals on Windows would run on a pseudo console (ConPTY); until then a terminal cannot be
// started there and says so.

#include "terminal/pty_session.h"

#include <cstdlib>

namespace veltrane {

std::string login_shell() {
  const char* comspec = std::getenv("ComSpec");
  return comspec != nullptr ? comspec : "cmd.exe";
}

Result<std::shared_ptr<PtySession>> PtySession::start(const PtyOptions&) {
  return fail(kNoTerminalsText);
}

PtySession::~PtySession() = default;

Status PtySession::write(std::string_view) { return fail(kNoTerminalsText); }

Status PtySession::resize(int, int) { return fail(kNoTerminalsText); }

PtySession::Read PtySession::exchange(std::string&, std::chrono::milliseconds) {
  return Read::kClosed;
}

bool PtySession::shell_exited() { return true; }

void PtySession::signal_session(int) {}

int PtySession::wait_exit() { return exit_code_; }

void PtySession::send_pending() {}

}  // namespace veltrane
