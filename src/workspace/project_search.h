#pragma once

// The project search: a case-insensitive substring search over the project's text files, with its
// limits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace veltrane {

inline constexpr std::size_t kSearchQueryLimit = 150;      // characters, before trimming
inline constexpr std::size_t kSearchHitLimit = 120;        // hits per call
inline constexpr std::size_t kSearchFileLimit = 1000;      // counted files per call
inline constexpr std::uint64_t kSearchFileSize = 1048576;  // larger files are counted, not read
inline constexpr int kSearchDepth = 8;                     // levels; the root's entries are level 1
inline constexpr std::size_t kSearchPreviewLimit = 180;    // characters, after trimming

struct SearchHit {
  std::string path;
  std::size_t line = 0;  // from 1
  std::string preview;   // the line trimmed and cut, not lower-cased
};

Json to_json(const SearchHit& hit);

// The lines of the project's UTF-8 files that contain `query`, ignoring case by the full Unicode
// lower-case mapping. Walks depth first in listing order with the tree's skip rules and stops at
// the fixed limits.
Result<std::vector<SearchHit>> search_project(const std::string& root, const std::string& query);

// How far the capped search reaches in a project: the files it counts (at most the file limit)
// and whether there are more it would not read.
struct SearchExtent {
  std::size_t files = 0;
  bool more = false;
};

Json to_json(const SearchExtent& extent);

// Counts the files `search_project` would count in `root`, without reading them, stopping at the
// first file past the file limit.
Result<SearchExtent> search_project_extent(const std::string& root);

}  // namespace veltrane
