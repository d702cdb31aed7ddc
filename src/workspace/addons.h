#pragma once

// Installed plugins and templates read from the resources folder and the data folder, and the
// edition the program runs as.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace veltrane {

inline constexpr std::size_t kPluginEntriesPerFolder = 100;
inline constexpr std::size_t kPluginFileLimit = 65536;
inline constexpr std::size_t kTemplateEntriesPerKind = 30;
inline constexpr std::size_t kTemplateFileLimit = 128000;

struct EditionInfo {
  std::string edition;  // "installed" or "standalone"
  bool resources_loaded = false;
};

struct InstalledPlugin {
  std::string id;
  std::string name;
  std::string description;
  std::string language;
  std::string insert_text;
};

struct InstalledTemplate {
  std::string id;  // kind + ":" + file name
  std::string name;
  std::string language;  // the kind
  std::string content;
};

Json to_json(const EditionInfo& info);
Json to_json(const InstalledPlugin& plugin);
Json to_json(const InstalledTemplate& item);

// `resources` is what locating the resources folder found just now.
EditionInfo edition_info(const std::optional<std::filesystem::path>& resources);

// Reads a plugin description: one JSON object with the five string members (others ignored, none
// given twice) or the five strings as an array, followed by white space only. The byte limits of
// the members are not checked here.
std::optional<InstalledPlugin> parse_plugin_description(std::string_view text);

// The plugin descriptions of "plugins" and "extensions" in the resources folder and of
// "extensions" in the data folder (when it is known), first `id` winning. Nothing when there is
// no resources folder. Never fails: whatever cannot be read is left out.
std::vector<InstalledPlugin> list_installed_plugins(
    const std::optional<std::filesystem::path>& resources,
    const std::filesystem::path& data_folder);

// The template files of the kinds "python", "rust" and "react-ts" under "templates" in the
// resources folder. Never fails.
std::vector<InstalledTemplate> list_installed_templates(
    const std::optional<std::filesystem::path>& resources);

}  // namespace veltrane
