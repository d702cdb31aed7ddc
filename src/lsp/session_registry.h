#pragma once

// The running sessions of one kind (language servers, debug adapters) by hub and stream id, so
// that a send command finds its child; at the end of the program every session is asked to end
// and whatever is left is killed. A program has one hub; tests have many, whose ids repeat.

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "streams/stream_hub.h"

namespace veltrane::lsp {

// Session has cancel() (asks it to end, never waits) and kill_now() (kills its process group).
template <class Session>
class SessionRegistry {
 public:
  using Key = std::pair<const StreamHub*, std::string>;
  void add(const Key& key, std::shared_ptr<Session> session) {
    std::lock_guard lock(mutex_);
    sessions_[key] = std::move(session);
  }
  void remove(const Key& key, const Session* session) {
    {
      std::lock_guard lock(mutex_);
      auto found = sessions_.find(key);
      if (found != sessions_.end() && found->second.get() == session) sessions_.erase(found);
    }
    gone_.notify_all();
  }
  std::shared_ptr<Session> find(const Key& key) {
    std::lock_guard lock(mutex_);
    auto found = sessions_.find(key);
    return found == sessions_.end() ? nullptr : found->second;
  }
  // The program ends: every session is asked to end, and whatever is left after `wait` is killed.
  void end_all(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    for (auto& [key, session] : sessions_) session->cancel();
    gone_.wait_for(lock, wait, [this] { return sessions_.empty(); });
    for (auto& [key, session] : sessions_) session->kill_now();
  }

 private:
  std::mutex mutex_;
  std::condition_variable gone_;
  std::map<Key, std::shared_ptr<Session>> sessions_;
};

}  // namespace veltrane::lsp
