#pragma once

// The page's `invoke` channel: parsing its messages and routing them to the command dispatcher or
// the window's facilities.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "commands/window_facilities.h"

namespace veltrane::shell {

// One message of the page's `invoke` channel: {"cmd": name, "args": {...}}.
struct BridgeCall {
  std::string name;
  Json args;  // an object; {} when the page sent none
};

Result<BridgeCall> parse_bridge_message(std::string_view json_text);

// The facilities' names and arguments are listed in commands/window_facilities.h.
bool is_shell_facility(std::string_view name);

struct OpenDialogRequest {
  std::optional<std::string> title;
  bool multiple = false;
  bool directory = false;
};

struct SaveDialogRequest {
  std::optional<std::string> title;
  std::optional<std::string> default_path;
};

Result<OpenDialogRequest> parse_open_dialog_args(const Json& args);
Result<SaveDialogRequest> parse_save_dialog_args(const Json& args);
// The URL to hand to the default browser; only http, https, mailto and tel pass.
Result<std::string> parse_open_url_args(const Json& args);

// The reply of the open dialog: null when cancelled, a list when `multiple`, else one path.
Json open_dialog_reply(const std::vector<std::string>& paths, bool multiple);

// A reply for a native dialog scripted by the end-to-end harness: with --automation the harness
// may write a JSON list of replies to this file; each dialog takes the first one instead of
// showing itself. Only used with --automation.
inline constexpr std::string_view kScriptedDialogFile = "automation-dialog-replies.json";
std::optional<Result<Json>> take_scripted_dialog_reply(const std::filesystem::path& file);

}  // namespace veltrane::shell
