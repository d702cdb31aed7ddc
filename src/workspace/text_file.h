#pragma once

// Reading and writing the editor's text files: the size limit, UTF-8 checks and saves that never
// leave a torn file.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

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

struct SaveOptions {
  // Where the copy of the old text goes before a file is written in place; empty: beside the
  // file only.
  std::filesystem::path backup_folder;
};

// Replaces the file's content so that a crash at any moment leaves the whole old or the whole
// new text:
// - normally the bytes go to a new file beside the target (owner, group, mode and extended
//   attributes copied onto it), flushed, then renamed over it;
// - where a rename would lose something (a second hard link, an owner or attribute that cannot
//   be copied, a folder that takes no new file or refuses the rename), the file is written in
//   place: a flushed copy of the old text is made first, the space for the new text is claimed
//   before anything is overwritten, and the copy is removed once the new text is flushed.
// A link stays a link: the file it points to gets the new text.
Status write_text_file(const std::string& path, const std::string& content,
                       const SaveOptions& options = {});

// The save's own temporary files: ".veltrane-save-" + 12 hexadecimal digits + ".tmp". The tree and
// the search leave them out; a save removes the ones of the same user older than a minute from
// the folder it saves into (left by a save that was killed).
bool is_save_temporary_name(std::string_view name);

// Test seam: called at each step of a save with the bytes of the new text written so far, so a
// test can stop the process there and look at what a crash leaves. Steps: "temporary" (after each
// chunk written to the new file), "backup" (old text copied and flushed), "claimed" (space taken),
// "in-place" (after each chunk written over the old text), "flushed" (new text flushed in place).
using SaveProbe = void (*)(const char* step, std::size_t bytes);
void set_save_probe(SaveProbe probe);

}  // namespace veltrane
