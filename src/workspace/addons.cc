/*
 * Reads installed plugin descriptions and templates from disk and turns them, like the edition,
 * into JSON. Both list functions go through visit_entries, which bounds the entries looked at, and
 * read_small_file, which bounds the bytes read; whatever is unreadable, too large or not UTF-8 is
 * skipped without an error. Plugins must also pass parse_plugin_description, the length limits and
 * a check for repeated ids. Without a resources folder both lists are empty.
 */
#include "workspace/addons.h"

#include <array>
#include <set>

#include "base/file_io.h"
#include "base/utf8.h"
#include "workspace/folder_listing.h"

namespace veltrane {
namespace {

// The order is a rule: it matches the positions of the array form and the fields InstalledPlugin
// is built from in parse_plugin_description.
constexpr std::array<const char*, 5> kPluginMembers = {"id", "name", "description", "language",
                                                       "insert_text"};
constexpr std::array<const char*, 3> kTemplateKinds = {"python", "rust", "react-ts"};

// The extension as a path library takes it: the text after the last dot of a name that has
// something before that dot ("a.json" has "json"; ".json" has none).
std::string_view extension_of(std::string_view name) {
  if (name == "..") return {};
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// A regular file (links followed) of at most `limit` bytes, read whole; nothing on any failure.
std::optional<std::string> read_small_file(const FolderListing& folder, const char* name,
                                           std::size_t limit) {
  int fd = folder.open_file(name, true);
  if (fd < 0) return std::nullopt;
  std::optional<std::uint64_t> size = regular_file_size(fd);
  // Starts as a failure, so a file over the limit skips the read, still reaches close_descriptor
  // and then returns nothing.
  Result<std::size_t> length = fail("");
  std::string bytes;
  if (size && *size <= limit) {
    // One byte more than allowed makes growth visible: with a limit of 100, a file that has grown
    // to 150 can yield 101 bytes, and 101 > 100 rejects it.
    bytes.resize(limit + 1);
    length = read_into(fd, bytes.data(), bytes.size());
  }
  close_descriptor(fd);
  // A file that grew past the limit while it was read is left out too.
  if (!length || *length > limit) return std::nullopt;
  bytes.resize(*length);
  return bytes;
}

// The first `limit` readable entries of a folder, in listing order.
template <class Visit>
void visit_entries(const std::filesystem::path& folder_path, std::size_t limit, Visit visit) {
  FolderListing folder = FolderListing::open(folder_path.string());
  std::string_view name;
  EntryKind kind;
  // Counts entries the visitor skips as well, so the limit bounds the work done and not the number
  // of results.
  for (std::size_t taken = 0; taken < limit && folder.next(name, kind); ++taken) {
    visit(folder, name);
  }
}

// Sizes are in bytes, not characters: an id of 64 two-byte letters has 128 and fails.
bool within_limits(const InstalledPlugin& plugin) {
  return !plugin.id.empty() && plugin.id.size() <= 64 && plugin.name.size() <= 100 &&
         plugin.insert_text.size() <= 20000 && plugin.description.size() <= 500;
}

}  // namespace

Json to_json(const EditionInfo& info) {
  Json json = Json::object();
  json["edition"] = info.edition;
  json["resources_loaded"] = info.resources_loaded;
  return json;
}

Json to_json(const InstalledPlugin& plugin) {
  Json json = Json::object();
  json["id"] = plugin.id;
  json["name"] = plugin.name;
  json["description"] = plugin.description;
  json["language"] = plugin.language;
  json["insert_text"] = plugin.insert_text;
  return json;
}

Json to_json(const InstalledTemplate& item) {
  Json json = Json::object();
  json["id"] = item.id;
  json["name"] = item.name;
  json["language"] = item.language;
  json["content"] = item.content;
  return json;
}

EditionInfo edition_info(const std::optional<std::filesystem::path>& resources) {
  return resources ? EditionInfo{"installed", true} : EditionInfo{"standalone", false};
}

std::optional<InstalledPlugin> parse_plugin_description(std::string_view text) {
  bool repeated = false;
  std::set<std::string> seen;
  // The parsed object would hide a repeated key, so keys are watched as they are read. Depth 1 is
  // the outermost object: {"id": "a", "id": "b"} is refused, while repeats inside a nested value
  // do not count. Returning true keeps each value.
  auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::key && depth == 1 &&
        !seen.insert(parsed.get<std::string>()).second) {
      repeated = true;
    }
    return true;
  };
  auto parsed = parse_outside_json(text, watch);
  if (!parsed || repeated) return std::nullopt;
  const Json& json = *parsed;

  std::array<std::string, 5> values;
  // Two forms are taken: an object, where other members are ignored, and an array of exactly five
  // strings in kPluginMembers order. A missing or non-string value rejects the whole description.
  if (json.is_object()) {
    for (std::size_t i = 0; i < kPluginMembers.size(); ++i) {
      auto it = json.find(kPluginMembers[i]);
      if (it == json.end() || !it->is_string()) return std::nullopt;
      values[i] = it->get<std::string>();
    }
  } else if (json.is_array() && json.size() == values.size()) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!json[i].is_string()) return std::nullopt;
      values[i] = json[i].get<std::string>();
    }
  } else {
    return std::nullopt;
  }
  return InstalledPlugin{std::move(values[0]), std::move(values[1]), std::move(values[2]),
                         std::move(values[3]), std::move(values[4])};
}

std::vector<InstalledPlugin> list_installed_plugins(
    const std::optional<std::filesystem::path>& resources,
    const std::filesystem::path& data_folder) {
  std::vector<InstalledPlugin> plugins;
  if (!resources) return plugins;
  // The order decides who wins an id: the first folder visited keeps it, and data_folder comes
  // last.
  std::vector<std::filesystem::path> folders = {*resources / "plugins", *resources / "extensions"};
  if (!data_folder.empty()) folders.push_back(data_folder / "extensions");

  std::set<std::string> ids;
  for (const auto& folder : folders) {
    visit_entries(folder, kPluginEntriesPerFolder,
                  [&](const FolderListing& listing, std::string_view name) {
                    if (extension_of(name) != "json") return;
                    auto text = read_small_file(listing, name.data(), kPluginFileLimit);
                    if (!text || !utf8::is_valid(*text)) return;
                    auto plugin = parse_plugin_description(*text);
                    if (!plugin || !within_limits(*plugin)) return;
                    // Comes after the checks, so a rejected file does not claim its id from a
                    // later valid one.
                    if (!ids.insert(plugin->id).second) return;
                    plugins.push_back(std::move(*plugin));
                  });
  }
  return plugins;
}

std::vector<InstalledTemplate> list_installed_templates(
    const std::optional<std::filesystem::path>& resources) {
  std::vector<InstalledTemplate> items;
  if (!resources) return items;
  for (const char* kind : kTemplateKinds) {
    visit_entries(*resources / "templates" / kind, kTemplateEntriesPerKind,
                  [&](const FolderListing& listing, std::string_view name) {
                    auto text = read_small_file(listing, name.data(), kTemplateFileLimit);
                    if (!text || !utf8::is_valid(*text)) return;
                    // A name that is not valid UTF-8 is made showable, whereas such content drops
                    // the file. main.py under python gets the id python:main.py.
                    std::string shown = utf8::lossy(name);
                    items.push_back(InstalledTemplate{std::string(kind) + ":" + shown, shown, kind,
                                                      std::move(*text)});
                  });
  }
  return items;
}

}  // namespace veltrane
