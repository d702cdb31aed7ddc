#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <set>
#include <vector>

#include "base/system_error.h"
#include "watch/folder_watcher.h"
#include "workspace/folder_listing.h"
#include "workspace/ignore_rules.h"

namespace veltrane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE |
                                        IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF |
                                        IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

class Watcher {
 public:
  Watcher(int inotify, std::size_t limit) : inotify_(inotify), limit_(limit) {}

  // Watches `top` and the folders below it (links are not followed); with `found`, what is in
  // them already goes there too (a folder made, or moved in, with content). False once the limit
  // is reached.
  bool add_tree(const std::string& top, std::set<std::string>* found = nullptr) {
    std::vector<std::string> pending = {top};
    while (!pending.empty()) {
      std::string next = std::move(pending.back());
      pending.pop_back();
      if (folders_.size() >= limit_) return false;
      int wd = ::inotify_add_watch(inotify_, next.c_str(), kFolderEvents);
      if (wd < 0) {
        if (errno == ENOSPC) return false;  // the system's own limit
        continue;                           // gone meanwhile, or not readable
      }
      folders_[wd] = next;
      DIR* listing = ::opendir(next.c_str());
      if (listing == nullptr) continue;
      while (dirent* entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == ".." || is_ignored_name(name)) continue;
        if (found != nullptr) found->insert(join_path(next, name));
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
          struct stat st {};
          folder = ::lstat(join_path(next, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (folder) pending.push_back(join_path(next, name));
      }
      ::closedir(listing);
    }
    return true;
  }

  // Reads what the system has; the changed paths go into `changed`. False when the limit was
  // reached or the system dropped events.
  bool read(std::set<std::string>& changed) {
    alignas(inotify_event) char buffer[64 * 1024];
    bool complete = true;
    while (true) {
      ssize_t got = ::read(inotify_, buffer, sizeof buffer);
      if (got <= 0) break;
      for (char* at = buffer; at < buffer + got;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        at += sizeof(inotify_event) + event->len;
        if (event->mask & IN_Q_OVERFLOW) {
          complete = false;
          continue;
        }
        auto folder = folders_.find(event->wd);
        if (folder == folders_.end()) continue;
        if (event->mask & IN_IGNORED) {
          folders_.erase(folder);
          continue;
        }
        if (event->len == 0) {
          changed.insert(folder->second);  // the folder itself went away or moved
          continue;
        }
        std::string_view name(event->name);
        if (is_ignored_name(name)) continue;
        std::string path = join_path(folder->second, name);
        changed.insert(path);
        if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
          if (!add_tree(path, &changed)) complete = false;
        }
      }
    }
    return complete;
  }

 private:
  int inotify_;
  std::size_t limit_;
  std::map<int, std::string> folders_;
};

struct Descriptors {
  int inotify = -1;
  int stop = -1;
  ~Descriptors() {
    if (inotify >= 0) ::close(inotify);
    if (stop >= 0) ::close(stop);
  }
};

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
  auto descriptors = std::make_shared<Descriptors>();
  descriptors->inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (descriptors->inotify < 0) return fail(last_system_error_text());
  descriptors->stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (descriptors->stop < 0) return fail(last_system_error_text());
  out.on_cancel([descriptors] {
    std::uint64_t one = 1;
    (void)!::write(descriptors->stop, &one, sizeof one);
  });

  Watcher watcher(descriptors->inotify, limits.max_watches);
  bool overflow_said = false;
  auto say_overflow = [&] {
    if (overflow_said) return true;
    overflow_said = true;
    return out.push(Json{{"overflow", true}});
  };
  if (!watcher.add_tree(root) && !say_overflow()) return Ok{};
  // What changed before the watches were in place is not reported: the page lists the folder
  // again now.
  if (!out.push(Json{{"ready", true}})) return Ok{};

  std::set<std::string> changed;
  Clock::time_point began;
  pollfd waits[2] = {{descriptors->inotify, POLLIN, 0}, {descriptors->stop, POLLIN, 0}};
  while (out.is_open()) {
    int wait_ms = -1;
    if (!changed.empty()) {
      auto left = std::min(limits.quiet, std::chrono::duration_cast<std::chrono::milliseconds>(
                                             began + limits.longest - Clock::now()));
      wait_ms = static_cast<int>(std::max<long>(0, left.count()));
    }
    int ready = ::poll(waits, 2, wait_ms);
    if (ready < 0 && errno != EINTR) return fail(last_system_error_text());
    if (waits[1].revents & POLLIN) break;  // the stream ended
    if (ready > 0 && (waits[0].revents & POLLIN)) {
      if (changed.empty()) began = Clock::now();
      if (!watcher.read(changed) && !say_overflow()) break;
      if (Clock::now() - began < limits.longest) continue;
    }
    if (!changed.empty() && (ready == 0 || Clock::now() - began >= limits.longest)) {
      if (!out.push(burst_event(changed))) break;
      changed.clear();
    }
  }
  return Ok{};
}

}  // namespace veltrane
