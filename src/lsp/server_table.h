#pragma once

// Which language servers the editor knows: the built-in table, the user's overrides (a server's
// id → its command), where each one's program is, and the folder a server is started in.

#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace veltrane::lsp {

struct ServerInfo {
  std::string id;
  std::string name;
  std::vector<std::string> languages;  // the editor's language ids it serves
  std::vector<std::string> command;    // the argument vector it is started with
  bool found = false;                  // command[0] is a program that can be run
  std::vector<std::string> root_markers;
  // Why a program that is there does not count as found: what it lacks, in the user's words.
  std::string missing;
  // Where the program was found; "" when it was not.
  std::string path{};
};

// Members in order: id, name, languages, command, found, rootMarkers, then missing and path
// when set.
Json to_json(const ServerInfo& server);

// Reads the page's overrides: an object of server id → a non-empty list of texts.
Result<std::vector<std::pair<std::string, std::vector<std::string>>>> read_overrides(
    const Json& overrides);

// The built-in servers with the overrides applied (an override of a known id replaces its
// command; an unknown id adds a server of that name serving the language of that name), each with
// `found` set. PATH is searched afresh on every call: a server installed while the editor runs is
// found the next time. A server whose program may be a stand-in that cannot serve (rustup's proxy
// for a component that is not installed) is asked for its version first, with a short time-out;
// an answer is remembered for that program file as long as it is unchanged.
std::vector<ServerInfo> list_servers(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& overrides);

// The user's name for a server's languages: "C++" for C and C++, "Python", … or the id itself.
std::string language_display_name(const ServerInfo& server);

// The server to start for `id`, or the text the page shows when it cannot be started:
// "No language server for C++ found (clangd)", or what is missing when the program is there but
// cannot serve ("rust-analyzer is not installed for this toolchain").
Result<ServerInfo> find_server(
    const std::string& id,
    const std::vector<std::pair<std::string, std::vector<std::string>>>& overrides);

// The folder a server works in: the nearest folder from `file`'s folder up to `folder` holding one
// of `markers`, else `folder`. Both are absolute; a file outside `folder` gives `folder`.
std::string find_root(const std::string& folder, const std::string& file,
                      const std::vector<std::string>& markers);

}  // namespace veltrane::lsp
