#pragma once

// The commands of the stream channel: ending a stream from the page, and the channel check that
// tests and benchmarks measure it with.

#include "commands/command_table.h"

namespace veltrane {

// stream_end {id}: the page no longer wants a stream; true when it was open.
// stream_probe_start {count, size, pause?}: a stream of `count` numbered events with `size` bytes
// of text each, stamped with the time they were pushed, `pause` microseconds apart (none: as fast
// as the page takes them).
// stream_probe_reply {size}: one such event as a reply, to compare the channel with.
void register_stream_commands(CommandTable& table);

// The limits of the channel check.
inline constexpr long kProbeMaxCount = 10'000'000;
inline constexpr long kProbeMaxSize = 1 << 20;
inline constexpr long kProbeMaxPauseMicroseconds = 1'000'000;

}  // namespace veltrane
