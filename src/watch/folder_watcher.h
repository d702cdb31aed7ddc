#pragma once

// Watches an open folder for changes made by other programs (a checkout, a build, a formatter)
// and reports them in bursts: everything that changed within a short while is one event, so a
// checkout of thousands of files is one refresh, not thousands.
//
// Events: {"ready": true} first, once the watches are in place (what changed before is not
// reported: list the folder again then); {"paths": [absolute paths that were created, changed,
// deleted or renamed], "more": true when there were more than kWatchPathsPerEvent} and, once,
// {"overflow": true} when the folder has more subfolders than the watch limit or the system dropped
// events: from then on the page refreshes when the window gets the focus.

#include <chrono>
#include <cstddef>
#include <string>

#include "streams/stream_hub.h"

namespace veltrane {

inline constexpr std::size_t kWatchPathsPerEvent = 500;

struct WatchLimits {
  std::size_t max_watches = 8192;          // folders watched at most
  std::chrono::milliseconds quiet{60};     // a burst ends after this long without a change…
  std::chrono::milliseconds longest{250};  // …or this long after it began
};

// Watches `root` (a checked, canonical folder) and its subfolders, leaving out the names the tree
// leaves out and never following links, until the stream ends. Fails at once when the system
// gives no watch at all.
Status watch_folder(const std::string& root, StreamWriter out, const WatchLimits& limits = {});

}  // namespace veltrane
