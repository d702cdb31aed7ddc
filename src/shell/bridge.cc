/*
 * Turns the page's JSON messages into typed requests for the window and shapes what goes back. A
 * message is first split into a name and arguments; is_shell_facility tells whether the name
 * belongs to the window, and the parser for that facility reads the arguments through shared
 * helpers. Failures travel back as a Result holding a text, and each parser stops at its first
 * one. Scripted dialog replies are the only part that touches files.
 */
#include "shell/bridge.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "shell/app_url.h"

namespace veltrane::shell {
namespace {

Error invalid_arg(std::string_view facility, const std::string& key, const Json& value,
                  const char* expected) {
  return fail("invalid args `" + key + "` for command `" + std::string(facility) +
              "`: " + unexpected_json_text(value) + ", expected " + expected);
}

// A missing key, a null value and arguments that are not an object all give nullptr, so callers
// treat them alike as not given. The pointer leads into `args` and lasts only as long as that
// does.
const Json* member(const Json& args, const std::string& key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() || it->is_null() ? nullptr : &*it;
}

Result<std::optional<std::string>> optional_string(std::string_view facility, const Json& args,
                                                   const std::string& key) {
  const Json* value = member(args, key);
  if (value == nullptr) return std::optional<std::string>();
  if (!value->is_string()) return invalid_arg(facility, key, *value, "a string");
  return std::optional<std::string>(value->get<std::string>());
}

Result<bool> optional_boolean(std::string_view facility, const Json& args, const std::string& key) {
  const Json* value = member(args, key);
  if (value == nullptr) return false;
  if (!value->is_boolean()) return invalid_arg(facility, key, *value, "a boolean");
  return value->get<bool>();
}

}  // namespace

Result<BridgeCall> parse_bridge_message(std::string_view json_text) {
  auto parsed = parse_outside_json(json_text);
  // Nesting that is too deep is told apart by its error text and must be tested first, or the
  // general message below would hide the reason.
  if (!parsed && parsed.error() == json_nesting_text()) {
    return fail("invalid message: " + parsed.error());
  }
  if (!parsed || !parsed->is_object()) {
    return fail("invalid message: expected an object with `cmd` and `args`");
  }
  Json& message = *parsed;
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) {
    return fail("invalid message: `cmd` must be a string");
  }
  BridgeCall call{cmd->get<std::string>(), Json::object()};
  auto args = message.find("args");
  // A value other than null is taken over whatever its type, so a list such as [1] gets through
  // too; otherwise the empty object set above stays.
  if (args != message.end() && !args->is_null()) call.args = std::move(*args);
  return call;
}

bool is_shell_facility(std::string_view name) {
  return name == window_facilities::kOpenDialog || name == window_facilities::kSaveDialog ||
         name == window_facilities::kOpenUrl || name == window_facilities::kScreenReader;
}

Result<OpenDialogRequest> parse_open_dialog_args(const Json& args) {
  OpenDialogRequest request;
  auto title = optional_string(window_facilities::kOpenDialog, args, "title");
  if (!title) return std::move(title).take_error();
  auto multiple = optional_boolean(window_facilities::kOpenDialog, args, "multiple");
  if (!multiple) return std::move(multiple).take_error();
  auto directory = optional_boolean(window_facilities::kOpenDialog, args, "directory");
  if (!directory) return std::move(directory).take_error();
  request.title = *title;
  request.multiple = *multiple;
  request.directory = *directory;
  return request;
}

Result<SaveDialogRequest> parse_save_dialog_args(const Json& args) {
  SaveDialogRequest request;
  auto title = optional_string(window_facilities::kSaveDialog, args, "title");
  if (!title) return std::move(title).take_error();
  auto default_path = optional_string(window_facilities::kSaveDialog, args, "defaultPath");
  if (!default_path) return std::move(default_path).take_error();
  request.title = *title;
  request.default_path = *default_path;
  return request;
}

Result<std::string> parse_open_url_args(const Json& args) {
  const Json* url = member(args, "url");
  // An absent url is an error, unlike the dialogs' keys, which may be left out; a null url counts
  // as absent too.
  if (url == nullptr)
    return fail("command " + std::string(window_facilities::kOpenUrl) +
                " missing required key url");
  if (!url->is_string()) return invalid_arg(window_facilities::kOpenUrl, "url", *url, "a string");
  std::string text = url->get<std::string>();
  if (!is_external_url(text)) {
    return fail("Not allowed to open URL: " + text +
                " (only http, https, mailto and tel links are opened)");
  }
  return text;
}

Json open_dialog_reply(const std::vector<std::string>& paths, bool multiple) {
  if (paths.empty()) return nullptr;
  if (!multiple) return paths.front();
  Json list = Json::array();
  for (const auto& path : paths) list.push_back(path);
  return list;
}

// The outer optional tells whether the file could be opened; the Result inside holds the reply or
// the error. Each call takes one reply off the front and writes the rest back, so the file itself
// carries the state between dialogs.
std::optional<Result<Json>> take_scripted_dialog_reply(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  // Closed before the file is removed or rewritten below, which some platforms refuse while it is
  // open.
  in.close();
  auto parsed = parse_outside_json(text.str());
  if (!parsed || !parsed->is_array() || parsed->empty()) {
    std::error_code ignored;
    // A list that cannot be used is removed, so that the next dialog does not fail on it again.
    std::filesystem::remove(file, ignored);
    return Result<Json>(fail("scripted dialog replies must be a non-empty JSON list"));
  }
  Json& replies = *parsed;
  Json reply = std::move(replies.front());
  replies.erase(replies.begin());
  std::error_code ignored;
  // An empty list would count as an error on the next call, so the file goes with its last reply.
  if (replies.empty()) {
    std::filesystem::remove(file, ignored);
  } else {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << replies.dump();
  }
  return Result<Json>(std::move(reply));
}

}  // namespace veltrane::shell
