#pragma once

// The program's command line: window, `--invoke`, `--help`, `--version` and the test flags, and the
// folder and files to open. Parsing never exits; bad flags come back as the usage error text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace veltrane {

// How the window's web view draws: chosen by the machine, through the GPU, or without it.
enum class RenderChoice { kAuto, kGpu, kSoftware };

// "auto", "gpu" or "software"; anything else is no choice.
std::optional<RenderChoice> parse_render_choice(std::string_view text);

struct StartOptions {
  enum class Mode { kWindow, kInvoke, kServe, kHelp, kVersion, kListCommands };
  Mode mode = Mode::kWindow;
  std::string command;                               // --invoke
  std::optional<std::string> arguments;              // its JSON text, if given
  bool arguments_from_input = false;                 // "-": the JSON text comes on stdin
  std::string stream_prefix;                         // --serve=PREFIX: what stream ids begin with
  bool automation = false;                           // --automation: WebDriver may drive the window
  bool inspector = false;                            // --inspector: the web inspector is available
  std::optional<std::filesystem::path> data_folder;  // --data-dir=PATH
  std::optional<RenderChoice> render;                // --render=auto|gpu|software
  std::vector<std::string> paths;                    // folder and files to open, as given
};

Result<StartOptions> parse_command_line(const std::vector<std::string>& args);

std::string usage_text();

}  // namespace veltrane
