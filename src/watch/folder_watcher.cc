/*
 * Groups the changes a ChangeSource delivers into stream events. watch_folder holds its caller in
 * a loop of wait, read and push: changes gather in one sorted set, so a path touched repeatedly
 * counts once per burst, and the set is sent and emptied when a quiet spell or the age limit
 * closes the burst. The loop ends on a failed wait, a stop or a refused push.
 */
#include "watch/folder_watcher.h"

#include <algorithm>
#include <set>

#include "watch/change_source.h"

namespace veltrane {
namespace {

using Clock = std::chrono::steady_clock;

Json burst_event(const std::set<std::string>& changed) {
  Json paths = Json::array();
  for (const auto& path : changed) {
    if (paths.size() == kWatchPathsPerEvent) break;
    paths.push_back(path);
  }
  return Json{{"paths", std::move(paths)}, {"more", changed.size() > kWatchPathsPerEvent}};
}

}  // namespace

Status watch_folder(const std::string& root, StreamWriter out, const WatchLimits& limits) {
  auto opened = ChangeSource::open(root, limits);
  if (!opened) return std::move(opened).take_error();
  std::shared_ptr<ChangeSource> source = std::move(opened).value();
  // The callback shares ownership, so the source lives on for as long as the stream keeps the
  // callback.
  out.on_cancel([source] { source->stop(); });

  bool overflow_said = false;
  auto say_overflow = [&] {
    if (overflow_said) return true;
    overflow_said = true;
    return out.push(Json{{"overflow", true}});
  };
  if (!source->start() && !say_overflow()) return Ok{};
  // What changed before the watches were in place is not reported: the page lists the folder
  // again now.
  if (!out.push(Json{{"ready", true}})) return Ok{};

  std::set<std::string> changed;
  Clock::time_point began;
  while (out.is_open()) {
    int wait_ms = -1;
    if (!changed.empty()) {
      // With the default limits, a burst 220 ms old waits min(60, 30) = 30 ms. An overdue burst is
      // clamped to 0, since a negative wait has no limit.
      auto left = std::min(limits.quiet, std::chrono::duration_cast<std::chrono::milliseconds>(
                                             began + limits.longest - Clock::now()));
      wait_ms = static_cast<int>(std::max<long long>(0, left.count()));
    }
    ChangeSource::Wait waited = source->wait(wait_ms);
    if (waited == ChangeSource::Wait::kFailed) return fail(source->error());
    if (waited == ChangeSource::Wait::kStopped) break;  // the stream ended
    const bool ready = waited == ChangeSource::Wait::kChanges;
    if (ready) {
      if (changed.empty()) began = Clock::now();
      if (!source->read(changed) && !say_overflow()) break;
      if (Clock::now() - began < limits.longest) continue;
    }
    if (!changed.empty() && (!ready || Clock::now() - began >= limits.longest)) {
      if (!out.push(burst_event(changed))) break;
      changed.clear();
    }
  }
  return Ok{};
}

}  // namespace veltrane
