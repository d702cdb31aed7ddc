#include "workspace/command_runner.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/canonical_path.h"
#include "base/child_process.h"
#include "base/system_error.h"
#include "base/utf8.h"
#include "workspace/project_root.h"

namespace veltrane {
namespace {

// USERPROFILE when set, else HOME; the process's current folder when the chosen variable is
// unset or does not name a folder.
Result<std::string> fallback_folder() {
  const char* home = std::getenv("USERPROFILE");
  if (home == nullptr) home = std::getenv("HOME");
  if (home != nullptr) {
    if (auto folder = is_folder(home); folder && *folder) return std::string(home);
  }
  std::error_code error;
  std::u8string current = std::filesystem::current_path(error).u8string();
  if (error) return fail(system_error_text(error.value()));
  return std::string(current.begin(), current.end());
}

// The control of the one running command. Never destroyed: the runner's thread may still use it
// while the program exits.
ChildControl& running_command() {
  static ChildControl* control = [] {
    auto* made = new ChildControl(std::chrono::milliseconds(kStopGraceMilliseconds));
    // A command must not outlive the program that started it.
    std::atexit([] { running_command().end_now(std::chrono::milliseconds(300)); });
    return made;
  }();
  return *control;
}

}  // namespace

Json to_json(const CommandOutput& output) {
  Json json = Json::object();
  json["stdout"] = output.stdout_text;
  json["stderr"] = output.stderr_text;
  json["code"] = output.code ? Json(*output.code) : Json(nullptr);
  return json;
}

Result<std::string> command_folder(const std::optional<std::string>& root) {
  if (root && !utf8::trim_whitespace(*root).empty()) return check_project_root(*root);
  return fallback_folder();
}

Result<CommandOutput> run_project_command(const std::optional<std::string>& root,
                                          const std::string& command) {
  auto where = command_folder(root);
  if (!where) return std::move(where).take_error();
  std::string folder = std::move(where).value();

  std::string_view trimmed = utf8::trim_whitespace(command);
  if (trimmed.empty()) return fail("Enter a command");
  if (trimmed.size() > kCommandLimit) return fail("Command too long");
  // An argument of a new program cannot hold a NUL byte.
  if (trimmed.find('\0') != std::string_view::npos) {
    return fail("Cannot start command: " + system_error_text(EINVAL));
  }

  ChildSpec spec = shell_command_spec(trimmed);
  spec.working_folder = folder;
  spec.stdout_limit = kCommandOutputLimit;
  spec.stderr_limit = kCommandOutputLimit;
  spec.own_process_group = true;
  spec.stop_reading_at_exit = true;
  spec.control = &running_command();
  auto ran = run_child(spec);
  if (!ran) return fail("Cannot start command: " + ran.error());

  CommandOutput output;
  output.stdout_text = utf8::lossy(ran->stdout_bytes);
  output.stderr_text = utf8::lossy(ran->stderr_bytes);
  // A stopped command counts as ended by a signal, whatever its shell made of the signal.
  if (!ran->stopped) output.code = ran->exit_code;
  return output;
}

bool stop_project_command() { return running_command().stop(); }

}  // namespace veltrane
