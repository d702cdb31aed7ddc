#pragma once

// POSIX only (defined in child_process_posix.cc): starting children and waiting for them. A
// child's pid stays reserved until its one reap, so that signalling the pid (or its group or
// session) before then never names another process.

#include <sys/types.h>

#include <mutex>

#include "base/result.h"

namespace veltrane {

// In a child between fork and exec (async-signal-safe): the child is sent SIGKILL when its parent
// ends, and ends at once when `parent` (the parent's pid, read before the fork) has already ended.
// On Linux the kernel's parent-death signal does it; it follows the forking thread, so children
// are started from threads that live as long as the process (the command lanes' pools) or that
// wait for the child themselves.
void end_with_parent(pid_t parent);

// The parent-death signal reaches the child only, not what the child started (a command line's
// `sh -c` and its commands, a shell's jobs). For that, a small watcher process, detached from this
// one (in a session of its own, nobody's child here), waits for either end: when the leader ends
// and this process is still there a second later it leaves quietly (the owner deals with
// leftovers as before); when this process ends
// (even by SIGKILL: it notices the end of a pipe only this process writes to) it sends SIGKILL to
// the leader's process group, or to every process of the leader's session when `whole_session`
// (a terminal's shell, whose jobs have groups of their own). Call it for an unreaped leader. Does
// nothing where the kernel has no pidfd.
void end_descendants_with_this_process(pid_t leader, bool whole_session);

// How launch_child sets up the child's standard streams and place.
struct ChildLaunch {
  int input_fd = -1;                 // standard input, unless input_path is given
  const char* input_path = nullptr;  // a file opened for reading as standard input
  int output_fd = -1;
  int error_fd = -1;
  const char* folder = nullptr;  // working folder; the caller's when null or empty
  bool own_process_group = false;
};

// Starts `program` (a path) with fork and exec: the child ends with this process (end_with_parent),
// starts with no blocked signals and SIGPIPE and SIGXFSZ at their defaults, and, when asked, leads
// a process group of its own (made before this returns) which then ends with this process too
// (end_descendants_with_this_process). Fails with the system's error text when the program could
// not be started.
Result<pid_t> launch_child(const char* program, char* const* argv, char* const* envp,
                           const ChildLaunch& launch);

// Whether the child has ended; it is not reaped.
bool child_has_ended(pid_t pid);

// Waits until the child has ended, without reaping it.
void wait_child_ended(pid_t pid);

// Reaps the child (waiting for its end): its exit code, 128 + the signal that ended it, or -1
// when it cannot be reaped.
int reap_child(pid_t pid);

// Waits for the child's end without holding `mutex`, then reaps it once however many threads
// ask; `reaped` and `exit_code` are the owner's, guarded by `mutex` (which the owner also holds
// while signalling the pid). Returns the exit code as `reap_child` gives it.
int wait_and_reap_once(pid_t pid, std::mutex& mutex, bool& reaped, int& exit_code);

}  // namespace veltrane
