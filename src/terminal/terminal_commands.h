#pragma once

// Interactive terminals: a shell in a pseudo-terminal per terminal, its output streamed to the
// page.
//
// terminal_start {root?, columns, rows}: starts the user's login shell in the project folder (or
//   the home folder) with TERM=xterm-256color; the reply is a stream of {"data": base64 bytes}
//   events and, once the shell and everything holding its terminal are gone, {"exit": code}.
//   Ending the stream hangs up the shell's session (SIGHUP, SIGKILL after a grace period).
// terminal_run_start {root?, columns, rows, run: {args, env?}}: the same for one program instead
//   of the shell (a task, a debugged program): `args` is the program, looked up on PATH, and its
//   arguments, `env` variables set on top of the program's own. The first event is {"pid": n}.
// terminal_write {id, data}: sends text as typed.
// terminal_resize {id, columns, rows}: sets the terminal's size.

#include <chrono>

#include "commands/command_table.h"

namespace veltrane {

// How long the processes of a closed terminal have after SIGHUP before SIGKILL.
inline constexpr std::chrono::milliseconds kTerminalHangUpGrace{1000};

void register_terminal_commands(CommandTable& table);

}  // namespace veltrane
