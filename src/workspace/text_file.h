#pragma once

// Reading and writing the editor's text files: the size limit, UTF-8 checks and saves that never
// leave a torn file.

#include <cstddef>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace veltrane {

// The editor's size limit in bytes: 5 MB.
inline constexpr std::size_t kEditorSizeLimit = 5 * 1024 * 1024;

struct TextFile {
  std::string path;  // as given
  std::string content;
};

Json to_json(const TextFile& file);

Result<TextFile> read_text_file(const std::string& path);

// Replaces the file's content atomically: the bytes go to a new file beside the target, which is
// then renamed over it, so a failed save leaves the old content whole.
Status write_text_file(const std::string& path, const std::string& content);

}  // namespace veltrane
