#pragma once

// Names and arguments of the window's own facilities (dialogs, the URL opener, the screen reader
// check) that share the `invoke` channel with the commands. They are declared here, below the
// window, so that the command list can name them without knowing the window that serves them.

#include <string_view>
#include <vector>

namespace veltrane::window_facilities {

// The window's own facilities share the page's `invoke` channel with the back-end commands; their
// names hold a colon, which no command name has. Header only, so that the executable can list
// them (--list-commands) without loading the window.
inline constexpr std::string_view kOpenDialog = "shell:open_dialog";
inline constexpr std::string_view kSaveDialog = "shell:save_dialog";
inline constexpr std::string_view kOpenUrl = "shell:open_url";
// Whether a screen reader runs on the desktop (a boolean).
inline constexpr std::string_view kScreenReader = "shell:screen_reader";

struct Arg {
  std::string_view key;
  std::string_view type;  // "string", or "string?" / "boolean?" for one that may be left out
};

struct Facility {
  std::string_view name;
  std::vector<Arg> args;
};

inline std::vector<Facility> all() {
  return {
      {kOpenDialog, {{"title", "string?"}, {"multiple", "boolean?"}, {"directory", "boolean?"}}},
      {kSaveDialog, {{"title", "string?"}, {"defaultPath", "string?"}}},
      {kOpenUrl, {{"url", "string"}}},
      {kScreenReader, {}},
  };
}

}  // namespace veltrane::window_facilities
