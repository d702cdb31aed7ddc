/*
 * Reports changes below a folder through inotify, which watches single folders and not trees.
 * InotifySource owns the two descriptors and waits on both; Watcher borrows the inotify one and
 * maps watch descriptors to folder paths. start() walks the tree to fill that map, and read()
 * looks up each event's folder in it, walking again when a folder appears. The map has no lock, so
 * start() and read() belong on one thread, while stop() touches just the eventfd.
 */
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
#include "watch/change_source.h"
#include "workspace/folder_listing.h"
#include "workspace/ignore_rules.h"

namespace veltrane {
namespace {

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
      // With a limit of 3 the root and two subfolders get watches; the next folder ends the walk
      // with false, and the watches made so far stay.
      if (folders_.size() >= limit_) return false;
      int wd = ::inotify_add_watch(inotify_, next.c_str(), kFolderEvents);
      if (wd < 0) {
        if (errno == ENOSPC) return false;  // the system's own limit
        continue;                           // gone meanwhile, or not readable
      }
      // inotify gives a folder it already watches the same descriptor, so after a move inside the
      // tree this replaces the old path.
      folders_[wd] = next;
      // Listed after the watch is placed: an entry made in between is then seen by the listing, an
      // event or both, and the set merges doubles.
      DIR* listing = ::opendir(next.c_str());
      if (listing == nullptr) continue;
      while (dirent* entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == ".." || is_ignored_name(name)) continue;
        if (found != nullptr) found->insert(join_path(next, name));
        bool folder = entry->d_type == DT_DIR;
        // Some file systems give no type here; lstat keeps a link to a folder from counting as a
        // folder.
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
      // The descriptor does not block, so the loop empties the queue and ends on the EAGAIN of an
      // empty one.
      ssize_t got = ::read(inotify_, buffer, sizeof buffer);
      if (got <= 0) break;
      for (char* at = buffer; at < buffer + got;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        at += sizeof(inotify_event) + event->len;
        // Tested before the lookup because an overflow event carries the descriptor -1, which the
        // map never holds.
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
        // The name is padded with null bytes up to len; the view ends at the first.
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

// inotify with a watch per folder, woken by an eventfd to stop.
class InotifySource : public ChangeSource {
 public:
  InotifySource(int inotify, int stop, const std::string& root, std::size_t limit)
      : inotify_(inotify), stop_(stop), root_(root), watcher_(inotify, limit) {}
  ~InotifySource() override {
    ::close(inotify_);
    ::close(stop_);
  }

  bool start() override { return watcher_.add_tree(root_); }

  Wait wait(int milliseconds) override {
    pollfd waits[2] = {{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
    int ready = ::poll(waits, 2, milliseconds);
    if (ready < 0 && errno != EINTR) {
      error_ = last_system_error_text();
      return Wait::kFailed;
    }
    // Stop is tested first and so wins over pending changes. An interrupted poll leaves both
    // revents at 0 and returns kTimedOut.
    if (waits[1].revents & POLLIN) return Wait::kStopped;
    if (ready > 0 && (waits[0].revents & POLLIN)) return Wait::kChanges;
    return Wait::kTimedOut;
  }

  void stop() override {
    // Nothing reads the eventfd's counter, so it stays readable and later waits also return
    // kStopped.
    std::uint64_t one = 1;
    (void)!::write(stop_, &one, sizeof one);
  }

  bool read(std::set<std::string>& changed) override { return watcher_.read(changed); }

  std::string error() const override { return error_; }

 private:
  int inotify_;
  int stop_;
  std::string root_;
  Watcher watcher_;
  std::string error_;
};

}  // namespace

Result<std::shared_ptr<ChangeSource>> ChangeSource::open(const std::string& root,
                                                         const WatchLimits& limits) {
  int inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (inotify < 0) return fail(last_system_error_text());
  int stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop < 0) {
    // Taken before close(), which may overwrite errno.
    std::string error = last_system_error_text();
    ::close(inotify);
    return fail(error);
  }
  return std::shared_ptr<ChangeSource>(
      std::make_shared<InotifySource>(inotify, stop, root, limits.max_watches));
}

}  // namespace veltrane
