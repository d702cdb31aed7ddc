#pragma once

// POSIX only (defined in child_process_posix.cc): waiting for a child this process started,
// keeping its pid reserved until the one reap, so that signalling the pid (or its group or
// session) before then never names another process.

#include <sys/types.h>

namespace veltrane {

// Whether the child has ended; it is not reaped.
bool child_has_ended(pid_t pid);

// Waits until the child has ended, without reaping it.
void wait_child_ended(pid_t pid);

// Reaps the child (waiting for its end): its exit code, 128 + the signal that ended it, or -1
// when it cannot be reaped.
int reap_child(pid_t pid);

}  // namespace veltrane
