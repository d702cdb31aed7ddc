#pragma once

// What the folder watch asks of the system, one per platform (folder_watcher_posix.cc: inotify,
// a watch per folder; folder_watcher_win32.cc: ReadDirectoryChangesW over the whole tree). The
// bursts and the events are folder_watcher.cc's.

#include <memory>
#include <set>
#include <string>

#include "base/result.h"
#include "watch/folder_watcher.h"

namespace veltrane {

class ChangeSource {
 public:
  // Opens the system's watch of `root`; fails at once when the system gives none.
  static Result<std::shared_ptr<ChangeSource>> open(const std::string& root,
                                                    const WatchLimits& limits);
  virtual ~ChangeSource() = default;

  // Puts the watches in place; false when the folder has more folders than the limit.
  virtual bool start() = 0;

  enum class Wait { kChanges, kTimedOut, kStopped, kFailed };
  // Waits for changes up to `milliseconds` (negative: no limit), or until stop().
  virtual Wait wait(int milliseconds) = 0;
  // Ends a wait, from any thread.
  virtual void stop() = 0;
  // The changed paths go into `changed`; false when the system dropped events or the limit was
  // reached.
  virtual bool read(std::set<std::string>& changed) = 0;
  // The system's text for kFailed.
  virtual std::string error() const = 0;
};

}  // namespace veltrane
