#pragma once

// "Search all": the whole project tree searched with the capped search's walk and skip rules
// (ignored names, links, files that are not UTF-8 text) but no file, match or depth cap of its
// own, read by several threads at once. Files come back one at a time with their matches as
// they are found.

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "search/path_globs.h"
#include "search/text_matcher.h"

namespace veltrane {

inline constexpr std::size_t kSearchAllListedLimit = 10000;  // matches listed with their context
inline constexpr int kSearchAllDepth = 64;                   // levels of folders walked

struct FileMatches {
  std::string path;
  std::string hash;       // of the file's content as searched (content_hash)
  std::size_t count = 0;  // matches in the file; those past the listed limit are counted only
  std::vector<TextMatch> matches;
};

struct SearchAllSummary {
  std::size_t files = 0;          // files read and searched
  std::size_t matched_files = 0;  // files with a match
  std::size_t matches = 0;        // matches in all
  std::size_t listed = 0;         // matches sent with their context
  std::size_t too_large = 0;      // files over the editor's size limit, not read
  std::size_t not_text = 0;       // files that are not valid UTF-8, skipped
  std::size_t unfinished = 0;     // files the expression gave up on
  bool cancelled = false;
};

Json to_json(const SearchAllSummary& summary);

struct SearchAllRequest {
  std::string root;  // canonical
  std::shared_ptr<const TextMatcher> matcher;
  PathGlobs globs;
  std::size_t listed_limit = kSearchAllListedLimit;
  std::size_t threads = 0;  // 0: one per processor
  // Texts of open documents by path, searched in place of their files (what the user sees).
  std::map<std::string, std::string> documents;
};

// Called from the reading threads, one file at a time; false stops the search.
using FileSink = std::function<bool(FileMatches&&)>;
// Called now and then from the walking thread with the files read so far.
using ProgressSink = std::function<void(std::size_t files)>;

// Searches the tree. `cancelled` ends it early when set (from any thread).
Result<SearchAllSummary> search_all(const SearchAllRequest& request, const FileSink& on_file,
                                    const ProgressSink& on_progress,
                                    const std::atomic<bool>& cancelled);

// The length and a 64-bit hash of a file's content, in hexadecimal: what a replace compares to
// see that a file has not changed since it was searched.
std::string content_hash(std::string_view content);

}  // namespace veltrane
