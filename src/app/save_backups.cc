/*
 * Lists the copies in the data folder's backups folder and removes one on request. Both commands
 * run in the workspace lane and derive the folder from the context on each call. The path in a
 * list entry is what the discard command expects back.
 */
#include "app/save_backups.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/system_error.h"
#include "workspace/text_file.h"

namespace veltrane {
namespace {

namespace fs = std::filesystem;

fs::path backups_folder(const AppContext& context) { return context.data_folder / "backups"; }

// "<digits>-<name>": the name the file had.
std::string original_name(const std::string& copy_name) {
  // Cuts at the first dash only, so a name with dashes of its own survives: "12ab-my-file.txt"
  // gives "my-file.txt".
  auto dash = copy_name.find('-');
  return dash == std::string::npos ? copy_name : copy_name.substr(dash + 1);
}

Result<Json> list_backups(const AppContext& context) {
  Json list = Json::array();
  if (context.data_folder.empty()) return list;
  std::error_code error;
  std::vector<fs::path> copies;
  // A backups folder that does not exist sets the error at once, so the loop is skipped and the
  // list is empty rather than a failure.
  for (fs::directory_iterator it(backups_folder(context), error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error)) copies.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes the reply, and the choice of copies when there
  // are too many, repeatable.
  std::sort(copies.begin(), copies.end());
  for (const auto& copy : copies) {
    // Counts listed entries, not files looked at, so unreadable copies use up no place.
    if (list.size() == kMaxSaveBackups) break;
    auto file = read_text_file(copy.string());
    if (!file) continue;
    Json entry = Json::object();
    entry["name"] = original_name(copy.filename().string());
    entry["path"] = copy.string();
    entry["content"] = file->content;
    list.push_back(std::move(entry));
  }
  return list;
}

// The parent folder is compared as written, without resolving "..", so "backups/../notes.txt" is
// refused: its parent is "backups/..". The status is taken without following links, so a symbolic
// link is refused as well.
Result<Json> discard_backup(const std::string& path, const AppContext& context) {
  fs::path copy(path);
  std::error_code error;
  // Only a plain file directly in the backups folder: nothing else can be removed this way.
  if (context.data_folder.empty() || copy.parent_path() != backups_folder(context) ||
      copy.filename().string().find('-') == std::string::npos ||
      !fs::is_regular_file(fs::symlink_status(copy, error))) {
    return fail("Not a copy left by a save: " + path);
  }
  if (!fs::remove(copy, error)) return fail("Cannot remove " + path + ": " + error.message());
  return Json(nullptr);
}

}  // namespace

void register_save_backup_commands(CommandTable& table) {
  table.add({"save_backups_list", {}, Lane::kWorkspace, [](const Args&, const AppContext& context) {
               return list_backups(context);
             }});
  table.add({"save_backup_discard",
             {{"path", ArgType::kString}},
             Lane::kWorkspace,
             [](const Args& args, const AppContext& context) {
               return discard_backup(args.str("path"), context);
             }});
}

}  // namespace veltrane
