#pragma once

// Replacing matches in files that are not open in the editor: each file is written with the
// editor's save (never torn) and only when its content is still what the search saw.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "workspace/text_file.h"

namespace veltrane {

struct FileEdit {
  std::size_t offset = 0;  // bytes from the start of the file
  std::size_t bytes = 0;   // bytes replaced
  std::string replacement;
};

struct FileReplace {
  std::string path;
  std::string hash;  // content_hash of the file as it was searched
  std::vector<FileEdit> edits;
};

struct ReplaceOutcome {
  std::string path;
  std::size_t replaced = 0;
  std::optional<std::string> hash;  // the file's content_hash after the replace
  std::optional<std::string> note;  // why nothing was written
};

Json to_json(const ReplaceOutcome& outcome);

inline constexpr const char* kChangedSinceSearch = "Changed since the search: not replaced";

// The edits as the page sends them: [{"path", "hash", "edits": [{"offset", "bytes",
// "replacement"}]}].
Result<std::vector<FileReplace>> parse_file_replaces(const std::string& text);

// Applies each file's edits when the file still has the hash it was searched with; a file that
// changed, cannot be read or whose edits do not fit is left as it is, with a note.
std::vector<ReplaceOutcome> replace_in_files(const std::vector<FileReplace>& files,
                                             const SaveOptions& options = {});

}  // namespace veltrane
