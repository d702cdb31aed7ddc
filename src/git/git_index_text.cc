/*
 * Finds one path in the index or in HEAD and gives its blob's text, or a state that says why there
 * is none. git_index_text and git_head_text take the same course: refuse an unusable path, find
 * the repository and its top folder, list the path to get a blob name, then let read_text fetch
 * and classify the bytes. Fields are filled as the steps succeed, so a kNone answer may already
 * carry top_folder. Nothing is kept between calls: the caller hands back an earlier object name as
 * `known` to skip the read.
 */
#include "git/git_index_text.h"

#include <string_view>
#include <vector>

#include "base/child_process.h"
#include "base/utf8.h"
#include "git/git_repository.h"

namespace veltrane {
namespace {

// Git's own test for binary content: a zero byte among the first 8,000.
bool looks_binary(std::string_view bytes) {
  // substr clamps its length, so a shorter text is searched whole. A zero byte at offset 8000 or
  // later still leaves the content text.
  return bytes.substr(0, 8000).find('\0') != std::string_view::npos;
}

// `git cat-file blob`, raw bytes: run_git's cut to characters would change the text.
Result<std::string> read_blob(const std::string& folder, const std::string& object,
                              const GitEnvironment& environment) {
  ChildSpec spec;
  spec.program = "git";
  spec.arguments = {"-C", folder, "cat-file", "blob", object};
  spec.environment.emplace_back("GIT_TERMINAL_PROMPT", "0");
  if (environment.search_path) spec.environment.emplace_back("PATH", *environment.search_path);
  // The one byte over the limit lets read_text tell a blob of exactly 16777216 bytes, which it
  // keeps, from a longer one, which it reports as too large.
  spec.stdout_limit = kIndexTextLimit + 1;
  spec.stderr_limit = 4096;
  auto output = run_child(spec);
  if (!output) return fail("Git не найден: " + output.error());
  if (output->exit_code != 0) return fail(utf8::lossy(output->stderr_bytes));
  return std::move(output->stdout_bytes);
}

// Reads the blob `object` into `into`: its text, or the state that says why there is none.
Status read_text(const std::string& folder, const std::string& object, IndexText& into,
                 const GitEnvironment& environment) {
  auto bytes = read_blob(folder, object, environment);
  if (!bytes) return std::move(bytes).take_error();
  // Size is tested before content, so a large binary blob is kTooLarge. Neither state touches
  // `text`, which the callers here pass in empty.
  if (bytes->size() > kIndexTextLimit) {
    into.state = IndexState::kTooLarge;
  } else if (looks_binary(*bytes)) {
    into.state = IndexState::kBinary;
  } else {
    into.state = IndexState::kText;
    into.text = utf8::lossy(*bytes);
  }
  return ok_status();
}

}  // namespace

const char* index_state_name(IndexState state) {
  switch (state) {
    case IndexState::kText:
      return "text";
    case IndexState::kBinary:
      return "binary";
    case IndexState::kTooLarge:
      return "tooLarge";
    case IndexState::kConflicted:
      return "conflicted";
    case IndexState::kUnchanged:
      return "unchanged";
    case IndexState::kNone:
      break;
  }
  // kNone shares this return with a value outside the enum, so the result is never null.
  return "none";
}

Json to_json(const IndexText& entry) {
  Json json = Json::object();
  json["state"] = index_state_name(entry.state);
  json["text"] = entry.text;
  json["name"] = entry.name;
  json["top"] = entry.top_folder;
  json["object"] = entry.object;
  return json;
}

Result<IndexEntry> find_index_entry(const std::string& folder, const std::string& path,
                                    const GitEnvironment& environment) {
  if (path.empty() || path.find('\0') != std::string::npos) return fail("Некорректный путь");
  // Literal pathspecs: a name such as ":(top)x" or "*.c" means that file and nothing else.
  auto listing = run_git(
      folder, {"--literal-pathspecs", "ls-files", "--stage", "--full-name", "-z", "--", path},
      environment);
  if (!listing) return std::move(listing).take_error();
  IndexEntry entry;
  std::string_view rest = *listing;
  while (!rest.empty()) {
    const auto end = rest.find('\0');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    // "<mode> <object> <stage>\t<name>"
    const auto tab = line.find('\t');
    // With "100644 abc 0\ta.txt" first is 6, second 10 and tab 12: the object is the 3 characters
    // from 7, the stage the digit at 11. Names may hold spaces, so a second space past the tab
    // belongs to the name and the line is skipped.
    const auto first = line.find(' ');
    const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (tab == std::string_view::npos || second == std::string_view::npos || second > tab) {
      continue;
    }
    const std::string_view name = line.substr(tab + 1);
    // The stages of one conflicted file come one after another: only the first name counts.
    if (entry.entries > 0 && name != entry.name) continue;
    entry.name = std::string(name);
    // Later stages overwrite the object and the stage: a conflict listed as 1, 2, 3 ends with
    // entries 3 and stage 3.
    entry.object = std::string(line.substr(first + 1, second - first - 1));
    entry.stage = line[second + 1] - '0';
    ++entry.entries;
  }
  return entry;
}

Result<IndexText> git_index_text(const std::string& folder, const std::string& path,
                                 const GitEnvironment& environment, const std::string& known) {
  if (path.empty() || path.find('\0') != std::string::npos) return fail("Некорректный путь");
  IndexText result;
  auto repository = ensure_git_repository(folder, environment);
  if (!repository) return result;  // outside any repository: nothing to compare with
  auto top = run_git(*repository, {"rev-parse", "--show-toplevel"}, environment);
  if (!top) return std::move(top).take_error();
  result.top_folder = std::string(utf8::trim_whitespace(*top));
  auto entry = find_index_entry(*repository, path, environment);
  // A path outside this work tree: Git refuses it, and it has no index text here.
  if (!entry || entry->entries == 0) return result;
  result.name = entry->name;
  // A conflict can leave a single stage, such as stage 1 alone, which the count by itself would
  // miss.
  if (entry->entries > 1 || entry->stage != 0) {
    result.state = IndexState::kConflicted;
    return result;
  }
  // Git names a blob by its content, so an equal name means equal text. The conflict test comes
  // first, so a stage's blob is not taken for the file's text.
  if (!known.empty() && entry->object == known) {
    result.state = IndexState::kUnchanged;
    result.object = known;
    return result;
  }
  auto read = read_text(*repository, entry->object, result, environment);
  if (!read) return std::move(read).take_error();
  // A binary or too large blob leaves `object` empty, so such an answer offers nothing to pass as
  // `known` and the next call reads the blob again.
  if (result.state == IndexState::kText) result.object = entry->object;
  return result;
}

Result<IndexText> git_head_text(const std::string& folder, const std::string& path,
                                const GitEnvironment& environment) {
  if (path.empty() || path.find('\0') != std::string::npos) return fail("Некорректный путь");
  IndexText result;
  auto repository = ensure_git_repository(folder, environment);
  if (!repository) return result;
  auto top = run_git(*repository, {"rev-parse", "--show-toplevel"}, environment);
  if (!top) return std::move(top).take_error();
  result.top_folder = std::string(utf8::trim_whitespace(*top));
  // "<mode> <type> <object>\t<name>"; a repository without commits has no HEAD to list.
  auto listing = run_git(
      *repository, {"--literal-pathspecs", "ls-tree", "--full-name", "-z", "HEAD", "--", path},
      environment);
  if (!listing) return result;
  // A path HEAD does not hold gives an empty listing and so an empty line, which fails the tests
  // below and stays kNone.
  const std::string_view line = std::string_view(*listing).substr(0, listing->find('\0'));
  const auto tab = line.find('\t');
  const auto first = line.find(' ');
  const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  // A folder is listed as "tree" and a submodule as "commit": neither has a text of its own.
  if (tab == std::string_view::npos || second == std::string_view::npos || second > tab ||
      line.substr(first + 1, second - first - 1) != "blob") {
    return result;
  }
  result.name = std::string(line.substr(tab + 1));
  auto read = read_text(*repository, std::string(line.substr(second + 1, tab - second - 1)), result,
                        environment);
  if (!read) return std::move(read).take_error();
  return result;
}

}  // namespace veltrane
