/*
 * Stages part of a file by handing `git apply` a small patch made of the caller's hunks and a file
 * header built here. The order matters: the repository and the hunks are checked first, then the
 * index entry supplies the name for the header, and only then is a patch file written. check_hunks
 * keeps the line counts of the open hunk as it walks the text, so a second file header cannot slip
 * in behind a finished hunk.
 */
#include "git/git_stage_hunks.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>

#include "base/utf8.h"
#include "git/git_index_text.h"
#include "git/git_repository.h"

namespace veltrane {
namespace {

constexpr char kBadHunks[] = "Некорректный фрагмент изменений";

// Reads "<number>[,<number>]" at the start of `text`; the count is 1 when left out.
bool read_range(std::string_view& text, long& count) {
  long start = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), start);
  // The start line is read only to get past it: "7,4 +7,4 @@" leaves `count` at 4 and `text` at "
  // +7,4 @@".
  if (error != std::errc{} || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  count = 1;
  if (!text.empty() && text.front() == ',') {
    text.remove_prefix(1);
    auto [after, failed] = std::from_chars(text.data(), text.data() + text.size(), count);
    // std::from_chars accepts a minus sign, so a negative count has to be refused here.
    if (failed != std::errc{} || after == text.data() || count < 0) return false;
    text.remove_prefix(static_cast<std::size_t>(after - text.data()));
  }
  return true;
}

// "@@ -a[,b] +c[,d] @@…": the old and new line counts.
bool read_header(std::string_view line, long& old_count, long& new_count) {
  if (line.substr(0, 4) != "@@ -") return false;
  line.remove_prefix(4);
  if (!read_range(line, old_count) || line.substr(0, 2) != " +") return false;
  line.remove_prefix(2);
  // Whatever follows the second "@@" is ignored, since Git puts a line of context there.
  return read_range(line, new_count) && line.substr(0, 3) == " @@";
}

// A file name as a patch header writes it: C-style quoted when it holds a quote, a backslash or a
// control character, as Git itself does.
std::string header_name(const std::string& prefix, const std::string& name) {
  bool plain = true;
  for (unsigned char c : name) plain = plain && c >= 0x20 && c != 0x7f && c != '"' && c != '\\';
  if (plain) return prefix + name;
  std::string quoted = "\"" + prefix;
  for (unsigned char c : name) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      // Three octal digits, highest first: a tab (0x09) becomes \011 and 0x7f becomes \177. The
      // closing 0 ends the array as a C string for the += below.
      const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)),
                            static_cast<char>('0' + ((c >> 3) & 7)),
                            static_cast<char>('0' + (c & 7)), 0};
      quoted += octal;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

std::string random_suffix() {
  std::random_device device;
  std::uniform_int_distribution<unsigned> digit(0, 15);
  std::string suffix;
  for (int i = 0; i < 12; ++i) suffix += "0123456789abcdef"[digit(device)];
  return suffix;
}

}  // namespace

Status check_hunks(const std::string& hunks) {
  if (hunks.empty() || hunks.back() != '\n') return fail(kBadHunks);
  std::string_view rest = hunks;
  long old_left = 0;
  long new_left = 0;
  bool in_hunk = false;
  bool after_line = false;  // a "\ No newline" marker may follow a line
  while (!rest.empty()) {
    // `end` is always found: the text was checked to end in "\n", and each round removes whole
    // lines.
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    // While a hunk still owes lines, the first character alone decides what a line is, so "--- x"
    // counts as a removed line here. Once both counts are 0 the same text has to pass as a hunk
    // header, and fails.
    if (in_hunk && (old_left > 0 || new_left > 0)) {
      // An empty line has no front() to read; as '\0' it matches no kind and is refused, so an
      // empty context line must keep its leading space.
      const char kind = line.empty() ? '\0' : line.front();
      if (kind == ' ' && old_left > 0 && new_left > 0) {
        --old_left;
        --new_left;
      } else if (kind == '-' && old_left > 0) {
        --old_left;
      } else if (kind == '+' && new_left > 0) {
        --new_left;
      } else if (kind == '\\' && after_line) {
        // Cleared so that a second marker in a row is refused.
        after_line = false;
        continue;
      } else {
        return fail(kBadHunks);
      }
      after_line = true;
      continue;
    }
    // The marker for a hunk's last line comes when both counts are already 0, so it is taken here,
    // ahead of the header check.
    if (!line.empty() && line.front() == '\\' && after_line) {
      after_line = false;
      continue;
    }
    if (!read_header(line, old_left, new_left)) return fail(kBadHunks);
    in_hunk = true;
    after_line = false;
  }
  // "@@ -1 +1 @@\n-b\n" ends with new_left at 1 and is refused as cut short.
  if (!in_hunk || old_left > 0 || new_left > 0) return fail(kBadHunks);
  return ok_status();
}

Status git_stage_hunks(const std::string& folder, const std::string& path, const std::string& hunks,
                       const GitEnvironment& environment) {
  auto repository = ensure_git_repository(folder, environment);
  if (!repository) return std::move(repository).take_error();
  auto checked = check_hunks(hunks);
  if (!checked) return checked;
  auto entry = find_index_entry(*repository, path, environment);
  if (!entry) return std::move(entry).take_error();
  // A conflicted file sits in the index at stages 1 to 3 instead of 0, which leaves no single text
  // to patch.
  if (entry->entries != 1 || entry->stage != 0) return fail("Файла нет в индексе Git");
  auto top = run_git(*repository, {"rev-parse", "--show-toplevel"}, environment);
  if (!top) return std::move(top).take_error();
  const std::string top_folder(utf8::trim_whitespace(*top));
  // Git may answer with a path relative to the folder it runs in, so it is asked from the top
  // folder and joined to that same folder below. An absolute answer replaces the left side of the
  // join.
  auto git_path =
      run_git(top_folder, {"rev-parse", "--git-path", "veltrane-hunks.patch"}, environment);
  if (!git_path) return std::move(git_path).take_error();

  // The patch is written into the repository's own folder (never shared with other users) under a
  // fresh name, and removed whatever happens.
  std::filesystem::path patch_file =
      std::filesystem::path(top_folder) /
      std::filesystem::path(std::string(utf8::trim_whitespace(*git_path)) + "." + random_suffix());
  {
    // Binary mode keeps "\r\n" and "\n" as given on Windows too; the inner scope closes the stream
    // before Git opens the file.
    std::ofstream out(patch_file, std::ios::binary | std::ios::trunc);
    out << "diff --git " << header_name("a/", entry->name) << ' ' << header_name("b/", entry->name)
        << "\n--- " << header_name("a/", entry->name) << "\n+++ " << header_name("b/", entry->name)
        << "\n"
        << hunks;
    // Writes are buffered, so a full disk may show up only at the flush.
    if (!out.flush()) {
      std::error_code ignored;
      std::filesystem::remove(patch_file, ignored);
      return fail("Не удалось записать фрагмент изменений");
    }
  }
  // The result is held until the patch file is gone, and only then looked at. The command runs
  // from the top folder because the header names the file from there, and `git apply` skips files
  // outside the folder it runs in.
  auto applied = run_git(
      top_folder, {"apply", "--cached", "--whitespace=nowarn", patch_file.string()}, environment);
  std::error_code ignored;
  std::filesystem::remove(patch_file, ignored);
  if (!applied) return std::move(applied).take_error();
  return ok_status();
}

}  // namespace veltrane
