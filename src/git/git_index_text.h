#pragma once

// A file's text as the index holds it: what the editor's change marks compare the document with,
// and the name and place that hunk patches for the file use.

#include <cstddef>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "git/git_runner.h"

namespace veltrane {

// Index blobs larger than this are not read: such a file gets no change marks.
inline constexpr std::size_t kIndexTextLimit = 16u * 1024u * 1024u;

// Where a file stands in the index.
enum class IndexState {
  kNone,        // not in a repository, untracked, ignored, or not a file Git knows
  kText,        // tracked; `text` holds the index's text
  kBinary,      // tracked, but its index text holds a zero byte
  kTooLarge,    // tracked, larger than kIndexTextLimit
  kConflicted,  // the index holds the stages of a merge conflict
  kUnchanged,   // tracked, its index blob the one the caller already has (`known`): no text
};

struct IndexText {
  IndexState state = IndexState::kNone;
  std::string text;        // with kText: the index's bytes as lossy UTF-8
  std::string name;        // the path from the top of the work tree, "/" between its parts
  std::string top_folder;  // the top of the work tree
  std::string object;      // with kText and kUnchanged: the index blob's object name
};

// The entry of `path` (an absolute path or one relative to `folder`) in the index of the
// repository `folder` lies in. A folder outside any repository and a path the index does not hold
// are kNone, not errors; a path holding U+0000 is refused with "Некорректный путь". When the
// index blob is `known` (an object name from an earlier answer) its text is not read again: the
// answer is kUnchanged, so asking after every change in the repository costs a listing, not the
// whole text.
Result<IndexText> git_index_text(const std::string& folder, const std::string& path,
                                 const GitEnvironment& environment = {},
                                 const std::string& known = {});

// The reply record: {"state", "text", "name", "top", "object"}.
Json to_json(const IndexText& entry);

// The same for the file as the last commit (HEAD) holds it: kNone in a repository without
// commits and for a file HEAD does not hold; never kConflicted.
Result<IndexText> git_head_text(const std::string& folder, const std::string& path,
                                const GitEnvironment& environment = {});

// The state's name in replies: "none", "text", "binary", "tooLarge", "conflicted", "unchanged".
const char* index_state_name(IndexState state);

// The index entry of one path: `stage` is 0 unless the path is in conflict. Empty `name` when the
// index does not hold the path. Used by the index text and by the hunk patches.
struct IndexEntry {
  std::string name;
  std::string object;
  int stage = 0;
  int entries = 0;  // 1, or up to 3 in a conflict
};
Result<IndexEntry> find_index_entry(const std::string& folder, const std::string& path,
                                    const GitEnvironment& environment = {});

}  // namespace veltrane
