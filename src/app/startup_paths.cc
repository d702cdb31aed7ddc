/*
 * Sorts the command-line paths into one folder, one remote target, files, places and error texts,
 * and serves the result as JSON. An ssh address is parsed and never looked up on disk; any other
 * path is first resolved whole, and only if that fails is a trailing line and column split off. A
 * bad path adds an error and the loop goes on, so the rest still open. The command only converts
 * what the context already holds.
 */
#include "app/startup_paths.h"

#include "base/canonical_path.h"
#include "base/system_error.h"
#include "remote/ssh_target.h"

#include <optional>
#include <string_view>
#include <utility>

namespace veltrane {
namespace {

// Reads the digits of `text` as a number from 1 up; 0 when it is not one.
int place_number(std::string_view text) {
  // Nine digits give at most 999999999, which fits a 32-bit int, so the sum below cannot overflow.
  if (text.empty() || text.size() > 9) return 0;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

// Splits `main.c:42` or `main.c:42:7` into the path and its place; nullopt when the path ends
// in no place.
std::optional<std::pair<std::string, StartupPlace>> split_place(const std::string& path) {
  auto last = path.rfind(':');
  if (last == std::string::npos || last == 0) return std::nullopt;
  StartupPlace place;
  std::string_view tail = std::string_view(path).substr(last + 1);
  auto before = path.rfind(':', last - 1);
  if (before != std::string::npos && before > 0) {
    int line = place_number(std::string_view(path).substr(before + 1, last - before - 1));
    int column = place_number(tail);
    if (line > 0 && column > 0) {
      place.line = line;
      place.column = column;
      return std::make_pair(path.substr(0, before), place);
    }
  }
  place.line = place_number(tail);
  if (place.line == 0) return std::nullopt;
  return std::make_pair(path.substr(0, last), place);
}

}  // namespace

StartupPaths resolve_startup_paths(const std::vector<std::string>& paths) {
  StartupPaths result;
  for (const std::string& path : paths) {
    if (is_ssh_uri(path)) {
      auto target = parse_ssh_uri(path);
      if (!target) {
        result.errors.push_back("Cannot open " + path + ": " + target.error());
      } else if (!result.remote) {
        // The first valid remote target wins; later ones are dropped without an error.
        result.remote = target->uri();
      }
      continue;
    }
    auto resolved = canonical_path(path);
    if (!resolved) {
      // The error stays the whole path's: that is the name the person gave.
      auto split = split_place(path);
      // Without a place to split off, this repeats the failed result, so the block below runs only
      // when a split exists.
      auto file = split ? canonical_path(split->first) : resolved;
      if (file) {
        auto folder = is_folder(*file);
        // A place makes sense only in a file; a folder followed by ":42" falls through to the
        // error.
        if (folder && !*folder) {
          split->second.file = *file;
          result.files.push_back(*file);
          // The file goes into both lists: it opens like the others, and its place refers to it by
          // the same resolved path.
          result.places.push_back(split->second);
          continue;
        }
      }
      result.errors.push_back("Cannot open file: " + resolved.error());
      continue;
    }
    auto folder = is_folder(*resolved);
    // When the folder check itself fails, the path counts as a file.
    if (folder && *folder) {
      if (!result.folder) result.folder = *resolved;
    } else {
      result.files.push_back(*resolved);
    }
  }
  return result;
}

Json to_json(const StartupPaths& paths) {
  Json reply = Json::object();
  reply["folder"] = paths.folder ? Json(*paths.folder) : Json();
  reply["remote"] = paths.remote ? Json(*paths.remote) : Json();
  reply["files"] = paths.files;
  reply["places"] = Json::array();
  for (const StartupPlace& place : paths.places) {
    reply["places"].push_back(
        {{"file", place.file}, {"line", place.line}, {"column", place.column}});
  }
  reply["errors"] = paths.errors;
  return reply;
}

void register_startup_paths_command(CommandTable& table) {
  table.add({"startup_paths",
             {},
             Lane::kImmediate,
             [](const Args&, const AppContext& context) -> Result<Json> {
               return to_json(context.startup_paths);
             }});
}

}  // namespace veltrane
