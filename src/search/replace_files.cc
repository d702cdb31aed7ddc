/*
 * Turns the page's JSON into FileReplace values and applies them: each file is read, compared by
 * hash with what was searched, rebuilt in memory and saved in one write. The edits, the UTF-8 form
 * and the size of the result are checked before that write, so a refused file keeps its content.
 * Files are handled one after another, and a failure becomes a note in that file's outcome while
 * the rest go on.
 */
#include "search/replace_files.h"

#include <algorithm>

#include "base/utf8.h"
#include "search/search_all.h"

namespace veltrane {
namespace {

ReplaceOutcome replace_in_file(const FileReplace& file, const SaveOptions& options) {
  ReplaceOutcome outcome{file.path, 0, std::nullopt, std::nullopt};
  auto read = read_text_file(file.path);
  if (!read) {
    outcome.note = read.error();
    return outcome;
  }
  const std::string& content = read->content;
  // Edit offsets count bytes of the searched content; in changed content they would point at other
  // text.
  if (content_hash(content) != file.hash) {
    outcome.note = kChangedSinceSearch;
    return outcome;
  }
  // The edits may come in any order, but the loop below copies forward only, so it needs a sorted
  // copy.
  std::vector<FileEdit> edits = file.edits;
  std::sort(edits.begin(), edits.end(),
            [](const FileEdit& a, const FileEdit& b) { return a.offset < b.offset; });
  std::string updated;
  updated.reserve(content.size());
  std::size_t at = 0;
  for (const FileEdit& edit : edits) {
    // `at` is where the previous edit ended in the old content: after {0, 3}, an edit at 2 is
    // refused, one at 3 fits. Testing the offset against the size first keeps the subtraction from
    // wrapping, and subtracting avoids the overflow that offset + bytes could have.
    if (edit.offset < at || edit.offset > content.size() ||
        edit.bytes > content.size() - edit.offset) {
      outcome.note = "Replacements overlap or lie outside the file: not replaced";
      return outcome;
    }
    updated.append(content, at, edit.offset - at);
    updated.append(edit.replacement);
    at = edit.offset + edit.bytes;
  }
  updated.append(content, at, std::string::npos);
  // An edit may begin or end inside a multi-byte character, which shows only in the joined result.
  if (!utf8::is_valid(updated)) {
    outcome.note = "Replacements would split a character: not replaced";
    return outcome;
  }
  if (updated.size() > kEditorSizeLimit) {
    outcome.note = "The file would grow past 5 MB: not replaced";
    return outcome;
  }
  Status written = write_text_file(file.path, updated, options);
  if (!written) {
    outcome.note = written.error();
    return outcome;
  }
  // Set only after the save, so each earlier return reports 0 replaced and no hash.
  outcome.replaced = edits.size();
  outcome.hash = content_hash(updated);
  return outcome;
}

}  // namespace

Json to_json(const ReplaceOutcome& outcome) {
  Json json = Json::object();
  json["path"] = outcome.path;
  json["replaced"] = outcome.replaced;
  json["hash"] = outcome.hash ? Json(*outcome.hash) : Json(nullptr);
  json["note"] = outcome.note ? Json(*outcome.note) : Json(nullptr);
  return json;
}

Result<std::vector<FileReplace>> parse_file_replaces(const std::string& text) {
  const char* bad = "The replacements are not in the expected form";
  // With false as the last argument, broken JSON gives a discarded value instead of an exception.
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_array()) return fail(bad);
  std::vector<FileReplace> files;
  for (const Json& entry : json) {
    // `contains` comes before each [] because the entry is const, where reading a missing key is
    // undefined.
    if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string() ||
        !entry.contains("hash") || !entry["hash"].is_string() || !entry.contains("edits") ||
        !entry["edits"].is_array()) {
      return fail(bad);
    }
    FileReplace file{entry["path"].get<std::string>(), entry["hash"].get<std::string>(), {}};
    for (const Json& edit : entry["edits"]) {
      // The unsigned test refuses negative and fractional numbers before they are read as
      // std::size_t.
      if (!edit.is_object() || !edit.contains("offset") || !edit["offset"].is_number_unsigned() ||
          !edit.contains("bytes") || !edit["bytes"].is_number_unsigned() ||
          !edit.contains("replacement") || !edit["replacement"].is_string()) {
        return fail(bad);
      }
      file.edits.push_back(FileEdit{edit["offset"].get<std::size_t>(),
                                    edit["bytes"].get<std::size_t>(),
                                    edit["replacement"].get<std::string>()});
    }
    files.push_back(std::move(file));
  }
  return files;
}

std::vector<ReplaceOutcome> replace_in_files(const std::vector<FileReplace>& files,
                                             const SaveOptions& options) {
  std::vector<ReplaceOutcome> outcomes;
  outcomes.reserve(files.size());
  for (const FileReplace& file : files) outcomes.push_back(replace_in_file(file, options));
  return outcomes;
}

}  // namespace veltrane
