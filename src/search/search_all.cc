#include "search/search_all.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "base/file_io.h"
#include "base/utf8.h"
#include "workspace/folder_listing.h"
#include "workspace/lower_case.h"
#include "workspace/search_walk.h"
#include "workspace/text_file.h"

namespace veltrane {
namespace {

constexpr std::size_t kQueuedFiles = 128;    // open files waiting for a reader
constexpr std::size_t kProgressEvery = 500;  // files between two progress reports

struct Job {
  int fd = -1;                        // the open file, or
  const std::string* text = nullptr;  // the text of an open document to search instead
  std::string path;
};

// Open files handed from the walk to the readers. Bounded, so the walk never holds more than a
// few open files ahead of them.
class JobQueue {
 public:
  explicit JobQueue(const std::atomic<bool>& stopped) : stopped_(stopped) {}

  // False when the search stopped (the file is closed then).
  bool put(Job job) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return jobs_.size() < kQueuedFiles || stopped_.load(); });
    if (stopped_.load()) {
      if (job.fd >= 0) close_descriptor(job.fd);
      return false;
    }
    jobs_.push_back(std::move(job));
    ready_.notify_one();
    return true;
  }

  // False when nothing more will come.
  bool take(Job& job) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !jobs_.empty() || closed_ || stopped_.load(); });
    if (jobs_.empty() || stopped_.load()) return false;
    job = std::move(jobs_.front());
    jobs_.pop_front();
    room_.notify_one();
    return true;
  }

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ready_.notify_all();
  }

  // Wakes everyone after `stopped` was set; closes what was never read.
  void wake() {
    std::lock_guard lock(mutex_);
    for (Job& job : jobs_) {
      if (job.fd >= 0) close_descriptor(job.fd);
    }
    jobs_.clear();
    ready_.notify_all();
    room_.notify_all();
  }

 private:
  const std::atomic<bool>& stopped_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<Job> jobs_;
  bool closed_ = false;
};

struct Counters {
  std::atomic<std::size_t> files{0}, matched_files{0}, matches{0}, listed{0}, too_large{0},
      not_text{0}, unfinished{0};
};

class Walker {
 public:
  Walker(const SearchAllRequest& request, JobQueue& queue, const std::atomic<bool>& stopped,
         const Counters& counters, const ProgressSink& on_progress)
      : request_(request),
        queue_(queue),
        stopped_(stopped),
        counters_(counters),
        on_progress_(on_progress) {}

  bool stop() const { return stopped_.load(std::memory_order_relaxed); }

  bool enter(const std::string& path) const { return request_.globs.enter_folder(relative(path)); }

  void file(FolderListing& folder, const std::string& path, std::string_view name, EntryKind kind) {
    // Only regular files are opened: opening a FIFO or a device can block or act on it.
    if (kind != EntryKind::kFile) return;
    std::string file_path = join_path(path, search_display_name(name));
    if (!request_.globs.take_file(relative(file_path))) return;
    if (auto open = request_.documents.find(file_path); open != request_.documents.end()) {
      if (!queue_.put(Job{-1, &open->second, std::move(file_path)})) return;
    } else {
      int fd = folder.open_file(name.data(), false);
      if (fd < 0) return;
      if (!queue_.put(Job{fd, nullptr, std::move(file_path)})) return;
    }
    if (++queued_ % kProgressEvery == 0 && on_progress_) on_progress_(counters_.files.load());
  }

 private:
  // The path from the project folder as the globs take it: "/" between names on every system.
  std::string relative(std::string_view path) const {
    std::string_view rest = path.substr(std::min(path.size(), request_.root.size()));
    while (!rest.empty() && is_path_separator(rest.front())) rest.remove_prefix(1);
    std::string text(rest);
    if constexpr (kPathSeparator != '/')
      std::replace(text.begin(), text.end(), kPathSeparator, '/');
    return text;
  }

  const SearchAllRequest& request_;
  JobQueue& queue_;
  const std::atomic<bool>& stopped_;
  const Counters& counters_;
  const ProgressSink& on_progress_;
  std::size_t queued_ = 0;
};

// Reads the open file of a job into `buffer` and closes it; false to skip the file.
bool read_job(const Job& job, std::string& buffer, Counters& counters, std::string_view& text) {
  constexpr std::size_t kRoom = kEditorSizeLimit + 1;  // one byte more shows a file grew past it
  std::optional<std::uint64_t> size = regular_file_size(job.fd);
  if (!size || *size > kEditorSizeLimit) {
    close_descriptor(job.fd);
    if (size) ++counters.too_large;
    return false;
  }
  std::size_t want = std::min<std::size_t>(static_cast<std::size_t>(*size) + 1, kRoom);
  if (buffer.size() < want) buffer.resize(std::max(want, std::min(kRoom, buffer.size() * 2)));
  Result<std::size_t> length = read_into(job.fd, buffer.data(), buffer.size());
  close_descriptor(job.fd);
  if (!length) return false;
  if (*length > kEditorSizeLimit) {
    ++counters.too_large;
    return false;
  }
  text = std::string_view(buffer.data(), *length);
  return true;
}

// One reading thread: takes open files, reads and searches them, hands on those with matches.
void read_files(const SearchAllRequest& request, JobQueue& queue, std::atomic<bool>& stopped,
                Counters& counters, const FileSink& on_file) {
  std::string buffer;
  std::vector<TextMatch> matches;
  Job job;
  while (queue.take(job)) {
    std::string_view text;
    if (job.text != nullptr) {
      text = *job.text;
    } else if (!read_job(job, buffer, counters, text)) {
      continue;
    }
    if (!is_ascii(text) && !utf8::is_valid(text)) {
      ++counters.not_text;
      continue;
    }
    ++counters.files;
    matches.clear();
    std::size_t listed = counters.listed.load(std::memory_order_relaxed);
    std::size_t keep = listed < request.listed_limit ? request.listed_limit - listed : 0;
    Result<TextScan> scan = request.matcher->scan(text, keep, matches);
    if (!scan) continue;
    if (scan->unfinished) ++counters.unfinished;
    if (scan->count == 0) continue;
    ++counters.matched_files;
    counters.matches += scan->count;
    // Another reader may have listed some meanwhile: list no more than the limit in all.
    std::size_t before = counters.listed.fetch_add(matches.size());
    std::size_t allowed = before >= request.listed_limit ? 0 : request.listed_limit - before;
    if (matches.size() > allowed) matches.resize(allowed);
    FileMatches found{job.path, content_hash(text), scan->count, std::move(matches)};
    matches = {};
    if (!on_file(std::move(found))) {
      stopped.store(true);
      queue.wake();
      return;
    }
  }
}

}  // namespace

Json to_json(const SearchAllSummary& summary) {
  Json json = Json::object();
  json["files"] = summary.files;
  json["matchedFiles"] = summary.matched_files;
  json["matches"] = summary.matches;
  json["listed"] = summary.listed;
  json["tooLarge"] = summary.too_large;
  json["notText"] = summary.not_text;
  json["unfinished"] = summary.unfinished;
  return json;
}

std::string content_hash(std::string_view content) {
  // The standard library's byte hash reads eight bytes at a time, and is the same in every run.
  auto hash = static_cast<unsigned long long>(std::hash<std::string_view>{}(content));
  char text[40];
  std::snprintf(text, sizeof text, "%zx-%016llx", content.size(), hash);
  return text;
}

Result<SearchAllSummary> search_all(const SearchAllRequest& request, const FileSink& on_file,
                                    const ProgressSink& on_progress,
                                    const std::atomic<bool>& cancelled) {
  std::atomic<bool> stopped{false};
  Counters counters;
  JobQueue queue(stopped);
  std::size_t threads = request.threads;
  if (threads == 0) threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));

  std::vector<std::thread> readers;
  try {
    for (std::size_t i = 0; i < threads; ++i) {
      readers.emplace_back([&] { read_files(request, queue, stopped, counters, on_file); });
    }
  } catch (const std::system_error& error) {
    stopped.store(true);
    queue.wake();
    for (auto& reader : readers) reader.join();
    return fail(std::string("Cannot start the search: ") + error.what());
  }

  // The cancel flag is watched by the walk; it passes it on to the readers.
  struct CancelWatch {
    const std::atomic<bool>& cancelled;
    std::atomic<bool>& stopped;
    JobQueue& queue;
    bool check() {
      if (cancelled.load(std::memory_order_relaxed) && !stopped.exchange(true)) queue.wake();
      return stopped.load(std::memory_order_relaxed);
    }
  } watch{cancelled, stopped, queue};

  struct WatchedWalker : Walker {
    CancelWatch& watch;
    WatchedWalker(const SearchAllRequest& r, JobQueue& q, const std::atomic<bool>& s,
                  const Counters& c, const ProgressSink& p, CancelWatch& w)
        : Walker(r, q, s, c, p), watch(w) {}
    bool stop() const { return watch.check(); }
  } walker(request, queue, stopped, counters, on_progress, watch);

  FolderListing folder = FolderListing::open(request.root);
  walk_search_folder(folder, request.root, 0, kSearchAllDepth, walker);
  queue.close();
  for (auto& reader : readers) reader.join();
  watch.check();

  SearchAllSummary summary;
  summary.files = counters.files;
  summary.matched_files = counters.matched_files;
  summary.matches = counters.matches;
  summary.listed = std::min(counters.listed.load(), request.listed_limit);
  summary.too_large = counters.too_large;
  summary.not_text = counters.not_text;
  summary.unfinished = counters.unfinished;
  summary.cancelled = stopped.load() || cancelled.load();
  return summary;
}

}  // namespace veltrane
