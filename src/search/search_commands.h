#pragma once

// The commands of "Search all" and replace across files.
//
// search_all_start {root, query, matchCase, wholeWord, regex, include?, exclude?, replace?,
//   documents?}: searches the whole project (search_all.h) and streams what it finds; `documents`
//   is the JSON text of {path: text} for open documents edited in the editor, searched in place
//   of their files:
//   {"kind":"file", path, hash, count, matches:[{line, column, length, offset, bytes, before,
//   text, after, replacement?}]} per file (a file with many matches in several events of at most
//   kFileEventMatches matches; only the first carries the count), {"kind":"progress", files} now
//   and then, and {"kind":"done", files, matchedFiles, matches, listed, tooLarge, notText,
//   unfinished} at the end. A query that does not compile fails the command with the reason.
//   Ending the stream stops the search.
// replace_in_files {edits}: applies replacements to files that are not open (replace_files.h);
//   `edits` is the JSON text of the list. Replies [{path, replaced, hash, note}]: the
//   file's new hash when it was written, else why not.

#include <cstddef>

#include "commands/command_table.h"

namespace veltrane {

inline constexpr std::size_t kFileEventMatches = 500;

void register_search_commands(CommandTable& table);

}  // namespace veltrane
