#pragma once

// POSIX only (defined in child_process_posix.cc): starting children and waiting for them. A
// child's pid stays reserved until its one reap, so that signalling the pid (or its group or
// session) before then never names another process.

#include <spawn.h>
#include <sys/types.h>

#include <mutex>

namespace veltrane {

// Initialises spawn attributes so that the child starts with no blocked signals and SIGPIPE and
// SIGXFSZ at their defaults (this process ignores them), in a process group of its own when asked.
void init_child_attributes(posix_spawnattr_t* attributes, bool own_process_group);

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
